#!/usr/bin/env bash
# The events' summary in the running program on a virtual screen with a window manager, on the
# embedded default or on korvi-server: a firm and its price of the trees' "Řez stromu" added from
# "Seznamy" > "Provozní a kapitálové události", a tree made and its operating events opened
# editable from the object tools, where two events are added (125,50 Kč and 251,00 Kč); the
# history's "Výpočet celkové ceny" > "výpočet ceny pro všechny záznamy" opens "Sumární výsledky ()"
# with the trees' layer and "Celkem: 376,5 Kč", whose "Tisk" shows the report; the review of all
# events ("Přehled historie PKU ...") sums the operating events into "Sumární výsledky (Provozní
# události)", and its filter on the firm chosen in the firms' list keeps the two events; the
# program is quit through its menu.
#
#   events_summary_session.sh <korvi> <korvi-server> <korvi_seed_wce> <folder for screenshots> embedded|server
session_name=wcesum
# shellcheck source=events_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/events_kit.sh"
cp "$last_shot" "$artifacts/$route-price-list.png"
close_by_keys "$prices" '^Seznam cen pro provozní a kapitálové události$' Escape

# --- the operating events of a tree -------------------------------------------------------
# A tree made on the map: its mask, creating, shows the events' buttons disabled (a new object has
# no events yet); OK writes it.
open_level_at_town_scale
tree_x=700
tree_y=560
start_creation
click_map "$tree_x" "$tree_y"
xdotool key Return
wait_mask_past_warning '^Solitérní strom - zakládání' 60
mask=$win
sleep 1
step tree-mask
keys_to "$mask" Return
wait_gone '^Solitérní strom - zakládání'
sleep 2
step tree-created
# The tree found by its number from the find toolbar: its identification page with the object's
# tools.
click_at 890 64
xdotool type --delay 80 "1"
xdotool key Return
wait_window '^Informace k identifikaci$' 20
ident=$win
xdotool windowmove "$ident" 10 420
# Wide enough for every tool of the object, the events' among them.
xdotool windowsize "$ident" 1580 300
sleep 1.5
step identified
# The rest of the tools behind the toolbar's extension.
click_at 1577 676
sleep 1
step ident-tools
# "Prohlížení provozních událostí": the tree's operating events, read-only and empty yet.
click_at 1459 704
wait_window '^Historie provozních událostí  \(Id obj\.: ' 30
history=$win
xdotool windowmove "$history" 100 100
xdotool windowsize "$history" 1000 420
sleep 1
step history-shown
close_by_keys "$history" '^Historie provozních událostí' Escape
xdotool windowunmap "$ident" 2>/dev/null
click_at 300 800
xdotool key Escape
sleep 1
# The tree selected by a click; the object's tools past the toolbar's extension.
click_at "$tree_x" "$tree_y"
sleep 1
click_at 1592 99
sleep 1
step object-tools
# "Editace provozních událostí": the same history, editable now.
click_at 1463 143
wait_window '^Historie provozních událostí  \(Id obj\.: ' 30
history=$win
xdotool windowmove "$history" 100 100
xdotool windowsize "$history" 1000 420
sleep 1
step history-editable
# "Nový záznam": the editor of a new operating event of the tree.
click_at 596 114
wait_window '^Provozní událost - zakládání$' 30
editor=$win
xdotool windowmove "$editor" 300 60
sleep 1
step event-editor
# The firm's button "...": the firm chosen by Return.
click_at 713 189
wait_window '^Volba firmy PKU$' 30
keys_to "$win" Return
wait_gone '^Volba firmy PKU$' 20
sleep 0.5
# "Volba operace": the firm's prices for the tree's level, the price of "Řez stromu" chosen by
# Return.
click_at 529 442
wait_window '^Volba ceny provozní události$' 30
sleep 0.5
step price-choice
keys_to "$win" Return
wait_gone '^Volba ceny provozní události$' 20
sleep 0.5
# The date typed.
click_at 532 483
type_text "15.03.2027"
step event-main
# The page of the prices: one tree at 125,50 Kč, the suggested total.
click_at 457 129
sleep 1
step event-prices
# "Přenést" takes the suggested total; OK writes the event, which the history then lists.
click_at 698 387
sleep 0.5
step event-total
click_at 622 657
wait_gone '^Provozní událost - zakládání$' 20
sleep 1.5
step event-added
eval "$(xdotool getwindowgeometry --shell "$history")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "event row pixels: $n"
[ "$n" -gt 60 ] || fail "the added event is not in the tree's history ($n pixels)"
cp "$last_shot" "$artifacts/$route-event-history.png"

# A second event of the same price a day later.
click_at 596 114
wait_window '^Provozní událost - zakládání$' 30
editor=$win
xdotool windowmove "$editor" 300 60
sleep 1
step event2-editor
# The firm's button "...": the firm chosen by Return.
click_at 713 189
wait_window '^Volba firmy PKU$' 30
keys_to "$win" Return
wait_gone '^Volba firmy PKU$' 20
sleep 0.5
# "Volba operace": the firm's prices for the tree's level, the price of "Řez stromu" chosen by
# Return.
click_at 529 442
wait_window '^Volba ceny provozní události$' 30
sleep 0.5
step price2-choice
keys_to "$win" Return
wait_gone '^Volba ceny provozní události$' 20
sleep 0.5
# The date typed.
click_at 532 483
type_text "16.03.2027"
step event2-main
# The page of the prices: one tree at 125,50 Kč, the suggested total.
click_at 457 129
sleep 1
step event2-prices
# "Přenést" takes the suggested total; OK writes the event, which the history then lists.
click_at 698 387
sleep 0.5
step event2-total
click_at 622 657
wait_gone '^Provozní událost - zakládání$' 20
sleep 1.5
step event2-added
eval "$(xdotool getwindowgeometry --shell "$history")"
n=$(row_text 900x14+$((X + 20))+$((Y + 52)))
echo "second event row pixels: $n"
[ "$n" -gt 30 ] || fail "the second event is not in the tree's history ($n pixels)"
cp "$last_shot" "$artifacts/$route-events-history.png"

# "Výpočet celkové ceny": its menu's first item sums every listed event by layer.
click_at 947 114
sleep 1
step price-sum-menu
xdotool key --clearmodifiers Down Return
wait_window '^Sumární výsledky \(\)$' 30
summary=$win
xdotool windowmove "$summary" 300 200
sleep 2
step summary
cp "$last_shot" "$artifacts/$route-summary.png"
eval "$(xdotool getwindowgeometry --shell "$summary")"
echo "summary at $X,$Y"
# One row, the trees' layer, below the header (the position openbox reports lies a title bar's
# height below the client's top), and nothing in the next.
n=$(row_text 300x12+$((X + 6))+$((Y + 6)))
echo "summary row pixels: $n"
[ "$n" -gt 40 ] || fail "the summary shows no layer ($n pixels)"
n=$(row_text 300x12+$((X + 6))+$((Y + 24)))
echo "summary second row pixels: $n"
[ "$n" -lt 5 ] || fail "the summary shows more than one layer ($n pixels)"
# "Tisk": the report window, titled as the summary.
click_in "$summary" 230 172
report=
for _ in $(seq 100); do
  for w in $(xdotool search --all --onlyvisible --pid "$korvi_pid" --name '^Sumární výsledky \(\)$' 2>/dev/null); do
    [ "$w" != "$summary" ] && report=$w
  done
  [ -n "$report" ] && break
  sleep 0.2
done
[ -n "$report" ] || fail "the summary's report did not come"
xdotool windowmove "$report" 200 100
xdotool windowsize "$report" 800 500
sleep 1.5
step summary-report
cp "$last_shot" "$artifacts/$route-summary-report.png"
eval "$(xdotool getwindowgeometry --shell "$report")"
n=$(row_text 400x200+$((X + 10))+$((Y + 40)))
echo "report pixels: $n"
[ "$n" -gt 200 ] || fail "the report is empty ($n pixels)"
keys_to "$report" Escape
sleep 1
step report-closed
close_by_keys "$summary" '^Sumární výsledky \(\)$' Escape
close_by_keys "$history" '^Historie provozních událostí' Escape

# The review of all events ("Přehled historie PKU ...", past the separator of the events'
# submenu): the operating events chosen, their sum names the type.
click_menu_at 394 31 1.1
click_at 416 302
sleep 0.7
xdotool key --clearmodifiers Down Down Down Down Return
wait_window '^Přehled historie provozních a kapitálových událostí$' 30
review=$win
xdotool windowmove "$review" 100 100
xdotool windowsize "$review" 1000 420
sleep 1
step review
eval "$(xdotool getwindowgeometry --shell "$review")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
[ "$n" -gt 60 ] || fail "the review lists no event ($n pixels)"
# The type's list opened: "Provozní události", the entry below "Všechny události".
click_at 250 451
sleep 0.7
xdotool key --clearmodifiers Down Return
sleep 1
step review-operating
# The review has no buttons of editing: "Výpočet celkové ceny" stands further left.
click_at 640 114
sleep 1
xdotool key --clearmodifiers Down Return
wait_window '^Sumární výsledky \(Provozní události\)$' 30
summary=$win
xdotool windowmove "$summary" 300 200
sleep 2
step review-summary
cp "$last_shot" "$artifacts/$route-review-summary.png"
eval "$(xdotool getwindowgeometry --shell "$summary")"
n=$(row_text 300x12+$((X + 6))+$((Y + 6)))
[ "$n" -gt 40 ] || fail "the review's summary shows no layer ($n pixels)"
close_by_keys "$summary" '^Sumární výsledky' Escape

# The review's filter on the events' firm ("Filtr" > "Vytvořit nový filtr ...", "Firma", "="): the
# condition's value is chosen in the application's list of firms ("Volba firmy PKU"), the
# wizard's condition names the firm, and the review keeps its two events of that firm under
# "Filtr: (Firma = Zahradnictví Lípa s.r.o.)" beside the count.
filter_caption() { pixel_count "$last_shot" 500x14+235+506 'b > 150 && r < 120'; }
sleep 0.5
step review-unfiltered
[ "$(filter_caption)" -lt 10 ] || fail "the review names a filter before one was made"
click_at 121 114
sleep 1
click_at 190 135
wait_window '^Vytváření nového filtru$' 20
filter=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$filter")"
# "Firma" in the wizard's tree of columns, its "=" condition below it.
click_at 549 530
sleep 0.5
for key in Right Down; do
  xdotool key "$key"
  sleep 0.3
done
step firm-filter-column
xdotool key space
wait_window '^Volba firmy PKU$' 20
step firm-filter-choice
keys_to "$win" Return
wait_gone '^Volba firmy PKU$' 20
sleep 1
step firm-filter-chosen
cp "$last_shot" "$artifacts/$route-firm-filter.png"
click_at $((X + WIDTH - 133)) $((Y + 303))
wait_gone '^Vytváření nového filtru$' 20
sleep 2
step review-filtered
cp "$last_shot" "$artifacts/$route-review-filtered.png"
[ "$(filter_caption)" -gt 30 ] || fail "the review does not name the firm's filter ($(filter_caption) pixels)"
eval "$(xdotool getwindowgeometry --shell "$review")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
[ "$n" -gt 60 ] || fail "the firm's filter left no event of that firm ($n pixels)"
close_by_keys "$review" '^Přehled historie provozních a kapitálových událostí$' Escape

quit_program
