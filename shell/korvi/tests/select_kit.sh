# What the selection sessions share (sourced by select_session.sh and the other select_*_session.sh
# after register_kit.sh): the pixel tests of a tree's mark and of the selection's red about a place
# of the last screenshot, a tree made at a place with its height, the first tree of a session, an
# entry of the menu "Výběr", the basic selection of every tree, and the documents of the selected
# trees with a file attached through the file dialog and the first document's picture previewed.

# Coloured pixels (a tree's mark, not the grey map) in a box round a place of the last screenshot.
marks_at() {
  pixel_text "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage 2>/dev/null |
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
  pixel_text "$last_shot" -crop "24x24+$(($1 - 12))+$(($2 - 12))" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 170 && $3 - $4 > 60 && $3 - $5 > 60) n++ } END { print n + 0 }'
}

# Red pixels (a picture's red square) in a box of the last screenshot: x, y, width, height.
red_in() {
  pixel_text "$last_shot" -crop "${3}x${4}+$1+$2" +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($3 > 170 && $4 < 60 && $5 < 60) n++ } END { print n + 0 }'
}

# A tree at a place with a height: the creation started, a click, Enter, the height, OK.
make_tree() {
  start_creation
  click_map "$1" "$2"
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

# The first tree of a session: 12,5 m high at tree_x, tree_y (700, 560), its screenshot "tree"
# taken with the pointer off the map.
make_first_tree() {
  tree_x=700
  tree_y=560
  make_tree "$tree_x" "$tree_y" "12,5"
  xdotool mousemove 300 800
  sleep 1
  step tree
}

# An entry of the menu "Výběr" by its height on the screen.
menu_item() {
  click_menu_at 166 31 1.1
  click_at 225 "$1"
}

# "Výběr" > "Zakladní výběr ...": every tree, the confirmation answered; back when the dialog has
# closed.
select_all_trees() {
  menu_item 120
  wait_window '^Základní výběr uživatelských objektů$' 20
  basic=$win
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$basic")"
  click_at $((X + 333)) $((Y + 112))
  click_at $((X + 72)) $((Y + 323))
  sleep 0.5
  click_at $((X + 425)) $((Y + 418))
  wait_window 'Potvrzení$' 20
  keys_to "$win" Return
  wait_gone '^Základní výběr uživatelských objektů$'
}

# "Editace dokumentace" (Shift+Ctrl+O): the browser of the selected trees' documents as links,
# moved to (20, 40) and made 1300x760.
open_selected_documents() {
  keys_to "$main" shift+ctrl+o
  wait_window '^Dokumentace vybraných objektů' 30
  links=$win
  xdotool windowmove "$links" 20 40
  xdotool windowsize "$links" 1300 760
  sleep 1.5
}

# "Nový dokument" (Insert) in a document list window: a file's path typed into the file dialog.
attach_file() {
  local open
  keys_to "$1" Insert
  wait_window '^(Open|Otevřít)' 20
  open=$win
  sleep 1
  xdotool type --delay 40 "$2"
  sleep 0.5
  keys_to "$open" Return
  wait_gone '^(Open|Otevřít)'
  sleep 1.5
}

# The first row of a document list window focused: 300 ms later its preview shows the picture's
# red square (500 red pixels at least), judged on the screenshot of the step named, or the session
# fails with the message. Leaves the window's place in X, Y and the red pixels in n.
expect_first_previewed() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  click_at $((X + 300)) $((Y + 118))
  sleep 2
  step "$2"
  n=$(red_in $((X + 800)) $((Y + 60)) 480 640)
  [ "$n" -ge 500 ] || fail "$3 ($n red pixels)"
}
