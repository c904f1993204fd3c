#!/usr/bin/env bash
# The code books of the operating and capital events in the running program on a virtual screen
# with a window manager, on the embedded default or on korvi-server: two operations of the trees
# written into the code books before the first start; "Seznamy" > "Provozní a kapitálové události"
# > "Firmy PKU ..." opens the firms, where "Nový záznam" adds a firm (its name and IČ typed) that
# then stands in the list; "Ceny PKU ..." opens the prices, where a price of that firm for the
# trees' operation "Řez stromu" is added (the firm chosen in the firms' choice, the level and the
# operation picked, the unit price typed); "Legislativní dokumenty PKU ..." opens the documents,
# where a contract of that firm is added; the firm's deletion is then refused with the counts of
# its price and document. A tree is then made (its mask shows the events' buttons, disabled while
# creating), found and identified: the page's "Prohlížení provozních událostí" opens its empty
# operating events read-only; selected, the object tools' "Editace provozních událostí" opens them
# editable, where "Nový záznam" adds an event (the firm chosen, the firm's price of "Řez stromu"
# chosen by "Volba operace", the date typed, the suggested total taken by "Přenést") that the
# history then lists, as the history opened from the tree's mask (editing) does; the firm's
# contract is chosen for the event, and the column "Legislativní dokument" shown from the header's
# menu names it. A second price of the firm is for the lawns' "Seč trávníku"; a lawn is made
# beside the tree and both are selected (a click, a click with Shift); "Nástroje" > "Provozní a kapitálové události" > "Dávkové
# nastavení historie PKU" gets a preset for the trees' and the lawns' rows (firm, price), a run in
# "Pouze zjistit cenu" and a spreading run of 1 000,00 Kč, archived; the review of the history lists
# the batch's two events, and Ctrl+Z takes both away again; the program is quit through its menu.
#
#   events_codebooks_session.sh <korvi> <korvi-server> <korvi_seed_wce> <folder for screenshots> embedded|server
session_name=wce
# shellcheck source=events_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/events_kit.sh"
# A second price of the firm, for the lawns' "Seč trávníku" (level 80): the same steps.
keys_to "$prices" Insert
wait_window '^Záznam ceny pro provozní a kapitálové události$' 30
editor=$win
xdotool windowmove "$editor" 300 120
sleep 1
click_in "$editor" 408 85
wait_window '^Volba firmy PKU$' 30
keys_to "$win" Return
wait_gone '^Volba firmy PKU$' 20
sleep 0.5
click_in "$editor" 259 205
sleep 0.7
xdotool type --delay 150 "80"
xdotool key Return
sleep 0.7
click_in "$editor" 421 231
sleep 1
xdotool key --delay 200 Down Return
sleep 0.7
click_in "$editor" 95 411
keys_to "$editor" ctrl+a
type_text "2,50"
step lawn-price-typed
keys_to "$editor" Return
wait_gone '^Záznam ceny pro provozní a kapitálové události$' 20
sleep 1
step lawn-price-added
eval "$(xdotool getwindowgeometry --shell "$prices")"
n=$(row_text 900x14+$((X + 20))+$((Y + 52)))
echo "second price row pixels: $n"
[ "$n" -gt 60 ] || fail "the lawns' price is not in the list ($n pixels)"
cp "$last_shot" "$artifacts/$route-price-list.png"
close_by_keys "$prices" '^Seznam cen pro provozní a kapitálové události$' Escape

# "Legislativní dokumenty PKU ...", the third entry: a contract of the firm.
click_menu_at 394 31 1.1
click_at 416 302
sleep 0.7
xdotool key --clearmodifiers Down Down Down Return
wait_window '^Seznam legislativních dokumentů PKU$' 30
docs=$win
xdotool windowmove "$docs" 100 100
xdotool windowsize "$docs" 1000 480
sleep 1
step document-list
keys_to "$docs" Insert
wait_window '^Legislativní dokument pro provozní a kapitálové události$' 30
editor=$win
xdotool windowmove "$editor" 300 120
sleep 1
type_text "SOD 2027/01"
step document-editor
# The firm's button "...": the firm chosen by Return, its name shown.
click_in "$editor" 495 193
wait_window '^Volba firmy PKU$' 30
keys_to "$win" Return
wait_gone '^Volba firmy PKU$' 20
sleep 0.5
step document-firm
keys_to "$editor" Return
wait_gone '^Legislativní dokument pro provozní a kapitálové události$' 20
sleep 1
step document-added
eval "$(xdotool getwindowgeometry --shell "$docs")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "document row pixels: $n"
[ "$n" -gt 60 ] || fail "the added document is not in the list ($n pixels)"
cp "$last_shot" "$artifacts/$route-document-list.png"
close_by_keys "$docs" '^Seznam legislativních dokumentů PKU$' Escape
step documents-closed

# The firm is priced and named by the document now: Delete asks, and "Ano" is answered by the
# warning that names what uses it; the firm stays in the list.
click_menu_at 394 31 1.1
click_at 416 302
sleep 0.7
xdotool key --clearmodifiers Down Return
wait_window '^Seznam firem pro provozní a kapitálové události$' 30
firms=$win
xdotool windowmove "$firms" 100 100
xdotool windowsize "$firms" 1000 480
sleep 1
keys_to "$firms" Delete
wait_window 'Potvrzení' 30
keys_to "$win" Return
wait_window 'Varování' 30
warning=$win
sleep 0.5
step firm-in-use
cp "$last_shot" "$artifacts/$route-firm-in-use.png"
keys_to "$warning" Return
wait_gone 'Varování' 20
sleep 0.5
step firm-kept
eval "$(xdotool getwindowgeometry --shell "$firms")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
[ "$n" -gt 60 ] || fail "the firm in use is gone from the list ($n pixels)"
close_by_keys "$firms" '^Seznam firem pro provozní a kapitálové události$' Escape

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
# "Přenést" takes the suggested total; the document's "..." chooses the firm's contract by Return,
# its "Specif" text shown; OK writes the event, which the history then lists.
click_at 698 387
sleep 0.5
step event-total
click_at 713 470
wait_window '^Volba legislativního dokumentu PKU$' 30
keys_to "$win" Return
wait_gone '^Volba legislativního dokumentu PKU$' 20
sleep 0.5
step event-document
click_at 622 657
wait_gone '^Provozní událost - zakládání$' 20
sleep 1.5
step event-added
eval "$(xdotool getwindowgeometry --shell "$history")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "event row pixels: $n"
[ "$n" -gt 60 ] || fail "the added event is not in the tree's history ($n pixels)"
cp "$last_shot" "$artifacts/$route-event-history.png"
# The hidden column "Legislativní dokument" put before the first one from its header's menu
# ("Vložit položku", the twelfth hidden field): the event's row names the contract there.
# Empty, the first column would leave the start of the row blank.
xdotool mousemove $((X + 80)) $((Y + 29)) click 3
sleep 1
xdotool key --delay 150 Down Right
sleep 0.5
xdotool key --delay 100 Down Down Down Down Down Down Down Down Down Down Down
sleep 0.3
step event-document-menu
xdotool key Return
sleep 1
# The grid's own header menu opens beside the list's with the same click: Escape closes it.
xdotool key Escape
sleep 1
alive "the header's menus"
xdotool search --onlyvisible --name '^Historie provozních událostí' >/dev/null || fail "Escape closed the history"
step event-document-column
# The row is the selected one: the new column's text, right-aligned in its cell, is white on the
# selection's blue.
echo "history at $X,$Y"
n=$(pixel_count "$last_shot" 60x8+$((X + 92))+$((Y + 36)) 'r > 200 && g > 200 && b > 200')
blue=$(pixel_count "$last_shot" 60x8+$((X + 92))+$((Y + 36)) 'b > 150 && r < 120')
echo "document column pixels: $n of text, $blue of the selection"
[ "$blue" -gt 100 ] || fail "the event's row is not the selected first row ($blue pixels)"
[ "$n" -gt 20 ] || fail "the event's row names no document in its first column ($n pixels)"
cp "$last_shot" "$artifacts/$route-event-document.png"
close_by_keys "$history" '^Historie provozních událostí' Escape

# The tree's mask opened for editing from the object tools ("Editace databáze"): its button of
# the operating events opens the same history, the event listed.
click_at 1592 99
sleep 1
click_at 331 143
wait_window '^Solitérní strom - editace' 30
mask=$win
xdotool windowmove "$mask" 300 60
sleep 1
step mask-editing
click_at 446 734
wait_window '^Historie provozních událostí  \(Id obj\.: ' 30
history=$win
xdotool windowmove "$history" 100 100
xdotool windowsize "$history" 1000 420
sleep 1.5
step mask-history
eval "$(xdotool getwindowgeometry --shell "$history")"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
echo "event row pixels from the mask: $n"
[ "$n" -gt 60 ] || fail "the mask's history does not list the tree's event ($n pixels)"
close_by_keys "$history" '^Historie provozních událostí' Escape
close_by_keys "$mask" '^Solitérní strom - editace' Escape

# --- the batch setting over a tree and a lawn ------------------------------------------------
# A lawn (level 80, an area: four corners, Enter, the mask's OK) beside the tree.
xdotool key Escape
click_at 437 133
start_creation
for p in "1000 420" "1150 420" "1150 520" "1000 520"; do
  # shellcheck disable=SC2086
  click_map $p
done
xdotool key Return
wait_mask_past_warning '^Trávník - zakládání' 60
keys_to "$win" Return
wait_gone '^Trávník - zakládání'
sleep 2
xdotool key Escape
sleep 1
step lawn-created
# The tree and the lawn selected: a click on the tree, one with Shift on the lawn.
click_map "$tree_x" "$tree_y"
sleep 1
xdotool keydown shift
click_map 1075 470
xdotool keyup shift
sleep 1.5
xdotool mousemove 300 900
sleep 1
step two-selected
# "Nástroje" > "Provozní a kapitálové události" > "Dávkové nastavení historie PKU".
click_menu_at 461 31 1.4
step batch-tools-menu
click_at 516 416
sleep 0.7
xdotool key --clearmodifiers Down Return
wait_window '^Dávkové nastavení historie PKU$' 30
batch=$win
xdotool windowmove "$batch" 100 100
sleep 1
step batch-dialog
# The trees' row (the first) checked with Space: its preset opens.
keys_to "$batch" space
wait_window '^Nastavení záznamu provozní či kapitálové události$' 30
preset=$win
xdotool windowmove "$preset" 600 100
sleep 1
step preset-dialog
# The preset of a level: the firm chosen by its "..." and Return, the firm's price of the level
# chosen by "Volba operace" and Return, today's date kept; OK checks the row.
fill_preset() {
  click_at 1004 208
  wait_window '^Volba firmy PKU$' 30
  keys_to "$win" Return
  wait_gone '^Volba firmy PKU$' 20
  sleep 0.5
  click_at 825 438
  wait_window '^Volba ceny provozní události$' 30
  sleep 0.5
  step "$1-price-choice"
  keys_to "$win" Return
  wait_gone '^Volba ceny provozní události$' 20
  sleep 0.5
  step "$1-preset"
  click_at 913 574
  wait_gone '^Nastavení záznamu provozní či kapitálové události$' 20
  sleep 0.5
}
fill_preset trees
# The lawns' row (level 80, the ninth) checked by a click on its box: its preset, filled alike.
click_at 134 310
wait_window '^Nastavení záznamu provozní či kapitálové události$' 30
xdotool windowmove "$win" 600 100
sleep 1
fill_preset lawns
step presets-done
# "Rozpočítání požadované ceny" and "Archivovat operaci naplnění historie PKU" checked; "Spustit"
# in "Pouze zjistit cenu" determines the levels' prices (its log closed).
run_batch() {
  click_at 382 558
  wait_window '^Doplnění historie PKU' 60
  progress=$win
  sleep 1.5
  step "$1-log"
  cp "$last_shot" "$artifacts/$route-batch-$1-log.png"
  close_by_keys "$progress" '^Doplnění historie PKU' Escape
  sleep 1
}
click_at 130 470
click_at 117 531
sleep 0.5
run_batch determined
step price-determined
cp "$last_shot" "$artifacts/$route-batch-determined.png"
# "Provést rozpočítání ceny" with 1 000,00 Kč requested: the run writes both events.
click_at 287 494
click_at 374 416
keys_to "$batch" ctrl+a
type_text "1000,00"
step requested-typed
run_batch spread
step batch-done
close_by_keys "$batch" '^Dávkové nastavení historie PKU$' Escape

# "Seznamy" > "Provozní a kapitálové události" > "Přehled historie PKU ...": the tree's first
# event and the batch's two.
open_review() {
  click_menu_at 394 31 1.1
  click_at 416 302
  sleep 0.7
  xdotool key --clearmodifiers Down Down Down Down Return
  wait_window '^Přehled historie provozních a kapitálových událostí' 30
  review=$win
  xdotool windowmove "$review" 100 100
  xdotool windowsize "$review" 1000 420
  sleep 1.5
  step "$1"
  eval "$(xdotool getwindowgeometry --shell "$review")"
}
open_review review-after-batch
cp "$last_shot" "$artifacts/$route-review-after-batch.png"
for r in 0 1 2; do
  n=$(row_text 900x10+$((X + 20))+$((Y + 35 + r * 19)))
  echo "review row $r pixels: $n"
  [ "$n" -gt 30 ] || fail "the review lacks row $r after the batch ($n pixels)"
done
close_by_keys "$review" '^Přehled historie provozních a kapitálových událostí' Escape
# Ctrl+Z undoes the whole batch: the review lists the tree's first event alone.
click_at 300 800
keys_to "$main" ctrl+z
if try_window 'potvrzení$' 5; then
  step undo-question
  keys_to "$win" Return
fi
sleep 2
open_review review-after-undo
cp "$last_shot" "$artifacts/$route-review-after-undo.png"
n=$(row_text 900x14+$((X + 20))+$((Y + 34)))
[ "$n" -gt 60 ] || fail "the tree's first event is gone after the undo ($n pixels)"
for r in 1 2; do
  n=$(row_text 900x10+$((X + 20))+$((Y + 35 + r * 19)))
  echo "review row $r pixels after the undo: $n"
  [ "$n" -lt 20 ] || fail "row $r of the batch is still listed after Ctrl+Z ($n pixels)"
done
close_by_keys "$review" '^Přehled historie provozních a kapitálových událostí' Escape

quit_program
