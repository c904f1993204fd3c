# What the sessions that bring objects into a new application file share (sourced by
# dgn_exchange_session.sh and grf_export_session.sh after register_kit.sh): the new file made in
# the files' table and made the active one, the files' report with the new file's row, and the
# undo of the last import.

# "Nástroje" > "Aplikační soubory ...": "Soubor" > "Založit" makes the file named $1 after the
# file standing in the table (its levels, palette and link table, no objects), "Zavřít"; the mark
# left of its name in "Zobrazení a identifikace" makes it the active file, into which the imports
# go. The new file's name stays in new_file.
make_active_app_file() {
  new_file=$1
  click_menu_at 460 31 1.4
  click_at 518 52
  wait_window '^Tabulka připojených aplikačních souborů$' 30
  files=$win
  sleep 1
  step app-files
  click_rel "$files" 83 -12
  sleep 1
  step file-menu
  click_rel "$files" 109 8
  wait_window '^Vytvořit nový aplikační soubor' 10
  newfile=$win
  sleep 1
  step new-file
  click_rel "$newfile" 334 -2
  type_text "$new_file"
  click_rel "$newfile" 216 169
  sleep 0.5
  step new-file-named
  click_rel "$newfile" 357 203
  wait_gone '^Vytvořit nový aplikační soubor' 30
  sleep 1
  step file-made
  click_rel "$files" 947 154
  wait_gone '^Tabulka připojených aplikačních souborů$' 10
  wait_window '^Zobrazení a identifikace$' 10
  # The files' branch of the tool window (moved to 1300,650 at the start; its sixth row, under the
  # raster images, WMS, the map base, the construction actions and the street network), then the
  # new file's mark.
  click_rel "$win" 36 120
  sleep 1
  step display-files
  click_rel "$win" 9 156
  sleep 2
  step new-file-active
}

# "Nástroje" > "Aplikační soubory ...": the table's "Report", saved as a file ("Uložit jako
# soubor"), names each file with its objects' count, kinds and levels; the new file's row goes to
# new_file_row ("<count> <kinds> <levels>"), and the table closes. With "reload" as $2,
# "Přenačíst" counts the files' objects again from their tables first.
files_report() {
  click_menu_at 460 31 1.4
  click_at 518 52
  wait_window '^Tabulka připojených aplikačních souborů$' 30
  files=$win
  sleep 1
  step "$1-files"
  if [ "${2:-}" = reload ]; then
    click_rel "$files" 947 18
    sleep 3
    step "$1-files-reloaded"
  fi
  click_rel "$files" 947 100
  wait_window '^Soubory Mapového podkladu$' 30
  report=$win
  sleep 1
  step "$1-report"
  rm -f "$root/$1.html"
  click_rel "$report" 133 516
  wait_window '^Uložit jako$' 20
  save_win=$win
  xdotool type --delay 30 "$root/$1.html"
  sleep 0.5
  for _ in 1 2 3; do
    keys_to "$save_win" Return
    for _ in $(seq 50); do
      [ -s "$root/$1.html" ] && break 2
      alive "saving the files' report"
      sleep 0.2
    done
  done
  [ -s "$root/$1.html" ] || fail "$1: the files' report was not saved"
  close_by_keys "$report" '^Soubory Mapového podkladu$' Escape
  click_rel "$files" 947 154
  wait_gone '^Tabulka připojených aplikačních souborů$' 10
  cp "$root/$1.html" "$artifacts/$route-$1.html"
  new_file_row=$( (iconv -f CP1250 -t UTF-8 "$root/$1.html" 2>/dev/null || cat "$root/$1.html") |
    grep "<td>$new_file</td>" | sed 's#</td><td[^>]*>#|#g; s#<[^>]*>##g' | awk -F'|' '{ print $4, $5, $6 }')
  echo "$1: the new file's row: $new_file_row"
}

# Ctrl+Z takes the last import back whole: "Úpravy" offers nothing to redo before it and the
# undone import to redo after it (while the import before it is still the step to undo).
undo_last_import() {
  click_menu_at 219 31 1.4
  step edit-menu
  [ "$(redo_green)" -lt 4 ] || fail "something can be redone before Ctrl+Z"
  xdotool key Escape
  sleep 0.5
  keys_to "$main" ctrl+z
  if try_window 'potvrzení$' 5; then
    step undo-question
    keys_to "$win" Return
  fi
  sleep 2
  click_menu_at 219 31 1.4
  step edit-menu-after-undo
  [ "$(redo_green)" -ge 20 ] || fail "Ctrl+Z left no import to redo ($(redo_green) green pixels)"
  xdotool key Escape
  sleep 0.5
}

# Green pixels of the menu "Úpravy"'s redo icon ("Znovu ..."), which is grey while nothing can be
# redone, in the last screenshot.
redo_green() {
  pixel_text "$last_shot" -crop 16x16+200+67 +repage 2>/dev/null |
    awk -F'[(),]' '/^[0-9]/ { if ($4 > 90 && $4 - $3 > 40 && $4 - $5 > 40) n++ } END { print n + 0 }'
}
