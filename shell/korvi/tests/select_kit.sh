# What the selection sessions share (sourced by select_session.sh and the other select_*_session.sh
# after register_kit.sh): the pixel tests of a tree's mark and of the selection's red about a place
# of the last screenshot, a tree made at a place with its height, and an entry of the menu "Výběr".

# Coloured pixels (a tree's mark, not the grey map) in a box round a place of the last screenshot.
marks_at() {
  convert "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage txt:- 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { d1 = $3 - $4; d2 = $4 - $5; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2; if (d1 > 40 || d2 > 40) n++ } END { print n + 0 }'
}
expect_marks() {
  local n
  n=$(marks_at "$1" "$2")
  [ "$n" -ge 3 ] || fail "$3: no tree's mark at $1,$2 ($n coloured pixels)"
}
expect_no_marks() {
  local n
  n=$(marks_at "$1" "$2")
  [ "$n" -lt 3 ] || fail "$3: a tree's mark at $1,$2 ($n coloured pixels)"
}
# Red pixels (the selection's colour) in a box round a place of the last screenshot.
red_at() {
  convert "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage txt:- 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) n++ } END { print n + 0 }'
}

# A tree at a place with a height: the creation started, a click, Enter, the height, OK.
make_tree() {
  start_creation
  click_at "$1" "$2"
  xdotool key Return
  wait_mask_past_warning '^Solitérní strom - zakládání'
  mask=$win
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$mask")"
  click_at $((X + 194)) $((Y + 399))
  xdotool key ctrl+a
  xdotool type --delay 60 "$3"
  click_at $((X + 421)) $((Y + 654))
  wait_gone '^Solitérní strom - zakládání'
  sleep 2
}

# An entry of the menu "Výběr" by its height on the screen.
menu_item() {
  click_at 166 31
  sleep 0.7
  click_at 225 "$1"
}
