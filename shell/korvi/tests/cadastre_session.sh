#!/usr/bin/env bash
# The cadastre register's lists in the running program on a virtual screen with a window manager,
# on the embedded default or on korvi-server: the register of an exchange file, read by ogr2ogr
# into SQLite and written into the application's database before the first start. Real key
# presses and mouse clicks open "Nástroje" > "Parcely" > "Seznam parcel..." (the register's
# parcels), where a double click on a parcel shows its owners in "Výpis parcely z ISKN" and its
# extract is printed into the report window, then "Seznam listů vlastnictví ..", where "Nalezení listu vlastnictví" searches the
# title deed 102 of the area "Zelená Hora" chosen from the register's areas; its owners
# ("Seznam vlastníků") and its parcels ("Parcely na listu vlastnictví", a list captioned with the
# found number) are shown. "Listiny a právní vztahy" > "Listiny a právní vztahy parcel ..." then
# asks to build the working table of legal relations, builds it and lists its rows. The parcel
# drawing of three of the register's parcels (written beside it, one object carrying its register
# id, one a register id the register does not know, so found by its number) is then linked with
# the register by "Propojení hranic parcel s informačními daty ...", after which the register's
# parcel list shows a parcel in the map ("Vyhledání zvýrazněné parcely v mapě", disabled before
# the linking); "Umístění definičního bodu parcely ..." refills the parcel list. With the layer's setting "Seznam definičních bodů" turned on in the settings,
# "Vyhledat" > "Parcely" > "Definiční body ..." lists the graphic parcels, and the one chosen is
# shown in the map by its number's label; "Hranice parcel ..." beside it chooses a register parcel
# whose boundary is then shown. Last,
# "Přihlášení do webové služby ČÚZK" takes the office's service account, tests it against an
# address where nothing answers, then against a loopback stand-in of the office (HTTPS with a
# certificate of an authority made here, trusted only through the dialog's authorities' file)
# and stores it. The register is delivered anonymised ("&HOSOBDATA;0"; a person and a joint
# property of spouses among the owners of the first parcel's title deed known only by the office's
# anonymised ids): before the account the frame shows them anonymised; with it, they are completed
# from the office (the spouses in a second request) and written back, so that the frame opened
# again shows the names without asking, as the extract prints them; so is the beneficiary of the
# parcel's servitude on the page of its legal relations. Last, the parcel list's filter on the kind
# of land chooses "zahrada" in the register's code book and leaves its one parcel. Each step's
# screenshot is kept.
#
#   cadastre_session.sh <korvi> <korvi-server> <korvi_seed_cadastre> <exchange file>
#                       <folder for screenshots> embedded|server <korvi_seed_parcels>
set -uo pipefail

program=${1:?program}
server_program=${2:?server program}
seed=${3:?seed tool}
vfk=${4:?exchange file}
artifacts=${5:?folder for screenshots}
route=${6:-embedded}
seed_parcels=${7:?parcel seed tool}

for tool in Xvfb openbox xdotool import convert ogr2ogr openssl python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (tools/install-deps installs it)"
    exit 77
  fi
done

# GDAL keeps its working database beside the exchange file: it reads a copy.
# The copy is the register as delivered without person data: its header says so, and title deed
# 101 gets a quarter owned by the subject "9ab3f0e1" and a quarter owned by the joint property of
# spouses "c4e7a2b9" (its partners "c4e7a2b1" and "c4e7a2b2"), and the parcel a servitude for
# "d2b9f0c3", whom only the office can name (the file's lines end in CR LF, kept).
prepare_data() {
  local vla='&DVLA;"%s";0;"01.01.2010 00:00:00";"";0;"";"";"%s";"10";"5001";"1";"4";"";"";"";"";"";""\r\n'
  local opsub='&DOPSUB;"%s";0;"01.01.2010 00:00:00";"";0;"";"";"%s";"%s";"";"OFO";%s;;;"";"";"";"";"";"";"";"";"";;"";"";"";"";"";"CZ";;"";\r\n'
  local owners subjects
  # shellcheck disable=SC2059
  owners=$(printf "$vla" 2006 9ab3f0e1 2007 c4e7a2b9)
  # shellcheck disable=SC2059
  subjects=$(printf "$opsub" c4e7a2b9 c4e7a2b1 c4e7a2b2 1 c4e7a2b1 "" "" 2 c4e7a2b2 "" "" 2)
  # shellcheck disable=SC2059
  subjects=$subjects$'\n'$(printf "$opsub" d2b9f0c3 "" "" 7)
  # A servitude ("služebnost" in the file's code page) for the anonymised "d2b9f0c3" on the parcel.
  local relation
  relation=$(printf '&DJPV;"4902";0;"01.01.2020 00:00:00";"";0;"";"";"";"";"";"3004";"";"";"V2";"slu\x9eebnost vodovodu";"";"d2b9f0c3";"";"";"";"";"";"";"";"";"";"";"";""\r')
  LC_ALL=C awk -v owners="$owners" -v subjects="$subjects" -v relation="$relation" \
    '/^&HOSOBDATA;1/ { sub(/;1/, ";0") } { print } /^&DVLA;"2005";/ { print owners }
     /^&DOPSUB;"9ab3f0e1";/ { print subjects } /^&DJPV;"4007";/ { print relation }' \
    "$vfk" >"$root/register.vfk" || fail "the exchange file was not copied"
  grep -q '^&HOSOBDATA;0' "$root/register.vfk" && grep -q '"c4e7a2b9";"10";"5001"' "$root/register.vfk" &&
    grep -q '^&DOPSUB;"c4e7a2b2";' "$root/register.vfk" && LC_ALL=C grep -q '^&DJPV;"4902";.*"d2b9f0c3"' "$root/register.vfk" &&
    grep -q '^&DOPSUB;"d2b9f0c3";' "$root/register.vfk" || fail "the exchange file was not made anonymised"
  ogr2ogr -f SQLite "$root/register.sqlite" "$root/register.vfk" >>"$root/ogr.txt" 2>&1 ||
    fail "ogr2ogr did not read the register"
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed" "$1" "$root/register.sqlite" "$root/register.vfk" ||
    fail "the register's tables were not written"
  # The drawing of the register's parcels 12 (by its id), 12/3 (by its number: the object's id
  # 77 is no register id) and 55/1, in GDAL's negated S-JTSK; no areas, so the register's own
  # parcels stay as the exchange file gives them, not linked.
  cat >"$root/drawing.csv" <<'CSV'
WKT,ID,KATUZE_KOD,DRUH_CISLOVANI_PAR,KMENOVE_CISLO_PAR,PODDELENI_CISLA_PAR,DIL_PARCELY,DRUPOZ_KOD
"POLYGON ((-667840 -1081410,-667840 -1081470,-667900 -1081470,-667900 -1081410,-667840 -1081410))",3001,600001,2,12,0,0,2
"POLYGON ((-667900 -1081410,-667900 -1081470,-667960 -1081470,-667960 -1081410,-667900 -1081410))",77,600001,2,12,3,0,2
"POLYGON ((-667840 -1081470,-667840 -1081530,-667900 -1081530,-667900 -1081470,-667840 -1081470))",3004,600001,2,55,1,0,11
CSV
  env HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_RUNTIME_DIR="$root/run" \
    XDG_STATE_HOME="$root/state" QT_QPA_PLATFORM=offscreen "$seed_parcels" "$1" "$root/drawing.csv" ||
    fail "the parcel drawing was not written"
  chmod 700 "$1/data/data"
  # The seed writes through the embedded engine, whose table files end in .nx3; korvi-server's
  # engine names the same files .nx1.
  if [ "$route" = server ]; then
    for f in "$1"/data/data/*.nx3; do mv "$f" "${f%.nx3}.nx1" || fail "the seeded table $f was not renamed"; done
  fi
}

session_name=cadastre
# shellcheck source=register_kit.sh
. "$(cd "$(dirname "$0")" && pwd)/register_kit.sh"

# The office's stand-in: an authority of this session signs its certificate for 127.0.0.1; the
# program trusts it only through the file named in the account dialog. It records each request's
# user name, password type, whether the password matched and the ids asked.
office_pid=""
trap '[ -n "$office_pid" ] && kill "$office_pid" 2>/dev/null; cleanup' EXIT
start_office() {
  local d="$root/office"
  mkdir -p "$d"
  printf 'subjectAltName=IP:127.0.0.1\n' >"$d/srv.ext"
  {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=KorviSessionCA -keyout "$d/ca.key" -out "$d/ca.crt" &&
      openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$d/srv.key" -out "$d/srv.csr" &&
      openssl x509 -req -in "$d/srv.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial -days 2 \
        -extfile "$d/srv.ext" -out "$d/srv.crt"
  } >"$d/openssl.txt" 2>&1 || fail "openssl did not make the office's certificates"
  python3 "$(cd "$(dirname "$0")" && pwd)/ctios_office.py" "$d/srv.crt" "$d/srv.key" "$d/port" "$d/requests.txt" \
    zelen.urad tajne-heslo >"$d/out.txt" 2>&1 &
  office_pid=$!
  for _ in $(seq 100); do
    [ -s "$d/port" ] && break
    sleep 0.1
  done
  [ -s "$d/port" ] || { cat "$d/out.txt"; fail "the office's stand-in did not start"; }
  office_address="https://127.0.0.1:$(cat "$d/port")"
  office_ca="$d/ca.crt"
  office_log="$d/requests.txt"
  touch "$office_log"
}
# The requests the office got asking for the anonymised owners, and for the joint property's
# partners.
owner_requests() { grep -c 'ids=9ab3f0e1,c4e7a2b9$' "$office_log"; }
partner_requests() { grep -c 'ids=c4e7a2b1,c4e7a2b2$' "$office_log"; }
# And for the beneficiary of the parcel's servitude.
beneficiary_requests() { grep -c 'ids=d2b9f0c3$' "$office_log"; }

# The pixels in which two screenshots differ inside a region (WxH+X+Y).
pixels_apart() {
  convert "$1" -crop "$3" +repage "$root/apart-a.png" && convert "$2" -crop "$3" +repage "$root/apart-b.png" ||
    fail "the screenshots could not be cut to $3"
  compare -metric AE "$root/apart-a.png" "$root/apart-b.png" null: 2>&1 | cut -d' ' -f1
}
# In the frame as the session places it, the owners' table: the two named owners' lines, and the
# lines of the title deed's third owner under them.
named_owners=700x140+110+400
third_owner=700x50+110+540
joint_owner=700x80+110+590

# "Nástroje" > "Parcely" (the row above the road network's, which the video passport's and the
# asset register's follow: the fourth from the end) with its submenu open, its first row highlighted.
open_parcel_menu() {
  click_menu_at 461 31 1.4
  xdotool key Up Up Up
  sleep 0.5
  xdotool key Up
  sleep 0.5
  xdotool key Right
  sleep 0.7
}

# The dark pixels of the caption "Vyhledání zvýrazněné parcely v mapě" in the register parcels'
# list's toolbar (the list moved to 100,120 and sized 1200x600): none while it is disabled.
view_one_dark() {
  pixel_count "$last_shot" 210x16+660+127 "r < 90 && g < 90 && b < 90"
}

start_office
start_program

open_parcel_menu
step parcel-menu
cp "$last_shot" "$artifacts/$route-parcel-menu.png"
xdotool key Return
wait_window '^Seznam parcel \( ISKN \)$' 30
par_list=$win
xdotool windowmove "$par_list" 100 120
xdotool windowsize "$par_list" 1200 600
sleep 2
step parcel-list
cp "$last_shot" "$artifacts/$route-parcel-list.png"
# No parcel is linked with the drawing yet: "Vyhledání zvýrazněné parcely v mapě" is greyed.
[ "$(view_one_dark)" -eq 0 ] || fail "the list offers to show a parcel in the map before the linking"
# A double click on the first parcel's row shows its register information: the owners of its
# title deed in the frame; "Tisk výpisu parcely" prints the extract into the report window.
xdotool mousemove 400 232 click --repeat 2 --delay 80 1
wait_window '^Výpis parcely z ISKN$' 30
info=$win
xdotool windowmove "$info" 80 60
xdotool windowsize "$info" 1000 780
sleep 1.5
step parcel-info
cp "$last_shot" "$artifacts/$route-parcel-info.png"
# "Zavřít" has the focus; "Tisk výpisu parcely" stands before it.
keys_to "$info" shift+Tab space
wait_window '^Výpis parcely$' 30
extract=$win
xdotool windowmove "$extract" 120 80
xdotool windowsize "$extract" 1000 640
sleep 1.5
step parcel-extract
cp "$last_shot" "$artifacts/$route-parcel-extract.png"
close_by_keys "$extract" '^Výpis parcely$' Escape
close_by_keys "$info" '^Výpis parcely z ISKN$' Escape
close_by_keys "$par_list" '^Seznam parcel \( ISKN \)$' Escape

open_parcel_menu
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
wait_window '^Seznam listů vlastnictví$' 30
tel_list=$win
xdotool windowmove "$tel_list" 100 120
xdotool windowsize "$tel_list" 1000 560
sleep 2
step title-deeds
cp "$last_shot" "$artifacts/$route-title-deeds.png"

# The list's toolbar stands where the window was moved: its commands are clicked on the screen.
# "Nalezení listu vlastnictví": the area from the register's areas (the first, "Zelená Hora", is
# focused when they show), then the number; the list then stands on that title deed.
click_at 497 135
wait_window '^Hledání listu vlastnictví$' 20
find_lv=$win
sleep 1
step find-title-deed
# The number's box has the focus; the areas' button stands before it.
keys_to "$find_lv" shift+Tab space
wait_window '^Seznam katastrů \( ISKN \)$' 20
areas=$win
sleep 1
step areas
keys_to "$areas" Return
wait_gone '^Seznam katastrů \( ISKN \)$' 20
sleep 0.5
keys_to "$find_lv" Tab
type_text "102"
sleep 0.5
step title-deed-typed
cp "$last_shot" "$artifacts/$route-find-title-deed.png"
keys_to "$find_lv" Return
wait_gone '^Hledání listu vlastnictví$' 20
sleep 1
step title-deed-found

# Its owners, then its parcels: the list of its parcels is captioned with the found number.
click_at 787 135
wait_window '^Oprávněné osoby na listu vlastnictví$' 20
owners=$win
sleep 1
step owners
cp "$last_shot" "$artifacts/$route-owners.png"
close_by_keys "$owners" '^Oprávněné osoby na listu vlastnictví$' Return
click_at 652 135
wait_window '^Parcely listu vlastnictví:  102$' 20
lv_parcels=$win
xdotool windowmove "$lv_parcels" 160 200
xdotool windowsize "$lv_parcels" 1100 420
sleep 1.5
step title-deed-parcels
cp "$last_shot" "$artifacts/$route-title-deed-parcels.png"
close_by_keys "$lv_parcels" '^Parcely listu vlastnictví:  102$' Escape
close_by_keys "$tel_list" '^Seznam listů vlastnictví$' Escape

# The legal relations of parcels: the working table is not there yet; built on the question.
open_parcel_menu
for _ in 1 2 3; do
  xdotool key Down
  sleep 0.3
done
xdotool key Right
sleep 0.7
step relations-menu
xdotool key Return
wait_window 'Potvrzení' 20
sleep 0.5
step rebuild-question
keys_to "$win" Return
wait_window '^Listiny a jiné právní vztahy - PARCELY$' 60
relations=$win
xdotool windowmove "$relations" 60 120
xdotool windowsize "$relations" 1480 560
sleep 2
step relations
cp "$last_shot" "$artifacts/$route-relations.png"
close_by_keys "$relations" '^Listiny a jiné právní vztahy - PARCELY$' Escape

# The office's service account: the last row of "Parcely" (Up from the first wraps to it). An
# address where nothing listens makes the test fail with the connection's message, the office's
# stand-in (its certificate trusted through the authorities' file) refuses a wrong password and
# passes the right one; "Ok" stores the
# account, and the dialog opened again shows the user name but not the password.
[ "$(owner_requests)" = 0 ] || fail "the office was asked before an account was stored"
open_parcel_menu
xdotool key Up
sleep 0.5
step access-menu
xdotool key Return
wait_window '^Přihlášení do WS ČÚZK$' 20
access=$win
sleep 1
step access-dialog
type_text "zelen.urad"
keys_to "$access" Tab
type_text "tajne-heslo"
keys_to "$access" Tab
type_text "https://127.0.0.1:9"
# Past the time-out: the authorities' file.
keys_to "$access" Tab Tab
type_text "$office_ca"
sleep 0.5
step access-typed
cp "$last_shot" "$artifacts/$route-access-typed.png"
keys_to "$access" Tab space
wait_window 'Chyba' 40
refused=$win
sleep 1
step access-test-refused
cp "$last_shot" "$artifacts/$route-access-test-refused.png"
close_by_keys "$refused" 'Chyba' Return
# Back over the authorities' file and the time-out to the address, typed anew, and to the
# password: a wrong one is refused by the office as a failed log-in.
keys_to "$access" shift+Tab shift+Tab shift+Tab ctrl+a
type_text "$office_address"
keys_to "$access" shift+Tab ctrl+a
type_text "spatne-heslo"
keys_to "$access" Tab Tab Tab Tab space
wait_window 'Chyba' 40
refused=$win
sleep 1
step access-test-wrong-password
cp "$last_shot" "$artifacts/$route-access-test-wrong-password.png"
close_by_keys "$refused" 'Chyba' Return
grep -q '^user=zelen.urad type=text password=wrong ids=$' "$office_log" ||
  fail "the test with a wrong password did not reach the office: $(cat "$office_log")"
keys_to "$access" shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a
type_text "tajne-heslo"
keys_to "$access" Tab Tab Tab Tab space
wait_window 'Informace' 40
passed=$win
sleep 1
step access-test-passed
cp "$last_shot" "$artifacts/$route-access-test-passed.png"
close_by_keys "$passed" 'Informace' Return
grep -q '^user=zelen.urad type=text password=ok ids=$' "$office_log" ||
  fail "the account's test did not reach the office with its password as text: $(cat "$office_log")"
keys_to "$access" Tab space
wait_gone '^Přihlášení do WS ČÚZK$' 20
open_parcel_menu
xdotool key Up
sleep 0.5
xdotool key Return
wait_window '^Přihlášení do WS ČÚZK$' 20
access=$win
sleep 1
step access-reopened
cp "$last_shot" "$artifacts/$route-access-reopened.png"
close_by_keys "$access" '^Přihlášení do WS ČÚZK$' Escape
# The linking of the drawing with the register: the last row of "Nástroje" > "Parcely", below the
# lists; it asks first, and tells what it found and linked.
open_parcel_menu
for _ in 1 2 3 4; do
  xdotool key Down
  sleep 0.3
done
step connect-menu
cp "$last_shot" "$artifacts/$route-connect-menu.png"
xdotool key Return
wait_window 'Potvrzení' 20
sleep 0.5
step connect-question
keys_to "$win" Return
wait_window ' - Informace$' 60
counts=$win
sleep 0.5
step connect-done
cp "$last_shot" "$artifacts/$route-connect-done.png"
close_by_keys "$counts" ' - Informace$' Return

# The definition points (the row below the linking): the parcel list refilled from the drawing,
# one label for each of the three parcels.
open_parcel_menu
for _ in 1 2 3 4 5; do
  xdotool key Down
  sleep 0.3
done
step def-points-menu
xdotool key Return
wait_window 'Potvrzení' 20
sleep 0.5
keys_to "$win" Return
wait_window ' - Informace$' 60
counts=$win
sleep 0.5
step def-points-done
cp "$last_shot" "$artifacts/$route-def-points-done.png"
close_by_keys "$counts" ' - Informace$' Return

# The register's parcels again: the parcel 12/3, linked by its number, is shown in the map.
open_parcel_menu
xdotool key Return
wait_window '^Seznam parcel \( ISKN \)$' 30
par_list=$win
xdotool windowmove "$par_list" 100 120
xdotool windowsize "$par_list" 1200 600
sleep 2
click_at 400 202
sleep 0.5
step linked-list
cp "$last_shot" "$artifacts/$route-linked-list.png"
[ "$(view_one_dark)" -gt 100 ] || fail "the linked parcel cannot be shown in the map"
click_at 766 135
wait_gone '^Seznam parcel \( ISKN \)$' 20 || fail "showing the parcel in the map did not close the list"
sleep 2
step parcel-in-map
cp "$last_shot" "$artifacts/$route-parcel-in-map.png"
# The parcel fills the map's middle in the selected parcels' blue.
[ "$(pixel_count "$last_shot" 200x200+400+200 "b > r + 40 && b > g + 30")" -gt 30000 ] ||
  fail "the parcel 12/3 is not shown in the map"

# The graphic parcels' list: "Vyhledat" > "Parcely" becomes a submenu with "Definiční body ..."
# once the layer's setting "Seznam definičních bodů" is on ("Nastavení" > "Konfigurace ..." (F10),
# "Mapové vrstvy\Parcely" through the tree's keys).
keys_to "$main" F10
wait_window '^Nastavení uživatele$' 30
cfg=$win
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$cfg")"
echo "settings at $X,$Y ${WIDTH}x$HEIGHT"
click_at $((X + 100)) $((Y + 300))
xdotool key --delay 200 Home Down Right
sleep 0.8
xdotool type --delay 60 "Parcely"
sleep 1.5
step settings-parcels
cp "$last_shot" "$artifacts/$route-settings-parcels.png"
# The page's check box "Seznam definičních bodů", then "OK".
click_at 751 449
sleep 0.5
step settings-def-points
click_at 1081 719
wait_gone '^Nastavení uživatele$' 20 || fail "the settings did not close"
sleep 1

# "Vyhledat": the entry "Parcely" stands above the menu's last row and now opens its submenu.
click_menu_at 107 31 1.4
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Right
sleep 0.7
step find-parcels-menu
cp "$last_shot" "$artifacts/$route-find-parcels-menu.png"
xdotool key Return
wait_window '^Parcely$' 30
graphic=$win
xdotool windowmove "$graphic" 100 120
xdotool windowsize "$graphic" 1000 500
sleep 2
step graphic-parcels
cp "$last_shot" "$artifacts/$route-graphic-parcels.png"
# The parcel 55/1 chosen (its row, then "OK"): its number's label is brought into view.
click_at 138 219
sleep 0.5
step graphic-parcel-chosen
click_at 973 581
wait_gone '^Parcely$' 20 || fail "the graphic parcels' list did not close"
sleep 2
step label-in-map
cp "$last_shot" "$artifacts/$route-label-in-map.png"
# The label "55/1" in the found objects' blue in the map's middle.
[ "$(pixel_count "$last_shot" 160x60+680+545 "b > 180 && r < 60 && g < 60")" -gt 200 ] ||
  fail "the label of 55/1 is not shown in the map"

# "Vyhledat" > "Parcely" > "Hranice parcel ...": the register's parcels to choose from; 55/1, linked
# with its area, chosen, and its boundary shown in the map.
click_menu_at 107 31 1.4
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Right
sleep 0.5
xdotool key Down
sleep 0.5
step find-boundary-menu
xdotool key Return
wait_window '^Vyhledat hranice parcel$' 30
boundary=$win
xdotool windowmove "$boundary" 100 120
xdotool windowsize "$boundary" 1200 600
sleep 2
click_at 400 240
sleep 0.5
step find-boundary-list
cp "$last_shot" "$artifacts/$route-find-boundary-list.png"
keys_to "$boundary" Return
wait_gone '^Vyhledat hranice parcel$' 20 || fail "the choice of a register parcel did not close"
sleep 2
step boundary-in-map
cp "$last_shot" "$artifacts/$route-boundary-in-map.png"
[ "$(pixel_count "$last_shot" 200x200+400+200 "b > r + 40 && b > g + 30")" -gt 30000 ] ||
  fail "the boundary of 55/1 is not shown in the map"

# With the account, the first parcel's frame asks the office for its anonymised owner once and
# shows the name it gives; the answer is written into the register, so the frame opened again
# shows the owner without asking.
open_parcel_menu
xdotool key Return
wait_window '^Seznam parcel \( ISKN \)$' 30
par_list=$win
xdotool windowmove "$par_list" 100 120
xdotool windowsize "$par_list" 1200 600
sleep 2
xdotool mousemove 400 232 click --repeat 2 --delay 80 1
wait_window '^Výpis parcely z ISKN$' 30
info=$win
xdotool windowmove "$info" 80 60
xdotool windowsize "$info" 1000 780
sleep 1.5
step owner-completed
cp "$last_shot" "$artifacts/$route-owner-completed.png"
[ "$(owner_requests)" = 1 ] && [ "$(partner_requests)" = 1 ] ||
  fail "the office was not asked once for the anonymised owners and once for the partners: $(cat "$office_log")"
# Only the anonymised owner's lines changed: its name and address written where the marker stood.
[ "$(pixels_apart "$artifacts/$route-parcel-info.png" "$last_shot" "$named_owners")" = 0 ] ||
  fail "the named owners' lines changed with the completion"
apart=$(pixels_apart "$artifacts/$route-parcel-info.png" "$last_shot" "$third_owner")
[ "$apart" -gt 500 ] 2>/dev/null || fail "the anonymised owner's lines did not change ($apart pixels)"
apart=$(pixels_apart "$artifacts/$route-parcel-info.png" "$last_shot" "$joint_owner")
[ "$apart" -gt 500 ] 2>/dev/null || fail "the joint property's lines did not change ($apart pixels)"
# The page of the parcel's legal relations: the servitude's beneficiary named by the office.
[ "$(beneficiary_requests)" = 1 ] || fail "the office was not asked once for the beneficiary: $(cat "$office_log")"
click_at 194 189
sleep 1
step relations-completed
cp "$last_shot" "$artifacts/$route-relations-completed.png"
close_by_keys "$info" '^Výpis parcely z ISKN$' Escape
xdotool mousemove 400 232 click --repeat 2 --delay 80 1
wait_window '^Výpis parcely z ISKN$' 30
info=$win
xdotool windowmove "$info" 80 60
xdotool windowsize "$info" 1000 780
sleep 1.5
step owner-kept
cp "$last_shot" "$artifacts/$route-owner-kept.png"
[ "$(owner_requests)" = 1 ] && [ "$(partner_requests)" = 1 ] && [ "$(beneficiary_requests)" = 1 ] ||
  fail "the completed owners were asked again: $(cat "$office_log")"
for region in "$third_owner" "$joint_owner"; do
  [ "$(pixels_apart "$artifacts/$route-owner-completed.png" "$last_shot" "$region")" = 0 ] ||
    fail "the owners read back from the register are not the ones the office gave ($region)"
done
# The extract prints the owner as the register now names it.
keys_to "$info" shift+Tab space
wait_window '^Výpis parcely$' 30
extract=$win
xdotool windowmove "$extract" 120 80
xdotool windowsize "$extract" 1000 640
sleep 1.5
step owner-extract
cp "$last_shot" "$artifacts/$route-owner-extract.png"
close_by_keys "$extract" '^Výpis parcely$' Escape
close_by_keys "$info" '^Výpis parcely z ISKN$' Escape

# The list's filter ("Filtr" > "Vytvořit nový filtr ...") on "Kód druhu pozemku", a code of the
# register: its condition opens the register's code book "Druh pozemku ( ISKN )" in the
# multi-select list, where "zahrada" (the second row) is marked; the filter then leaves the one
# parcel of that kind, 55/1, alone in the list: no text in the rows below the first.
rows_below_first() { pixel_count "$last_shot" 900x50+110+195 "r < 90 && g < 90 && b < 90"; }
sleep 0.5
step filter-before
[ "$(rows_below_first)" -gt 100 ] || fail "the parcel list shows no parcels below the first before the filter"
click_at 121 135
sleep 1.5
click_at 180 155
wait_window '^Vytváření nového filtru$' 20
filter=$win
sleep 1
eval "$(xdotool getwindowgeometry --shell "$filter")"
click_at $((X + 200)) $((Y + 90))
xdotool type --delay 80 "Kmen"
sleep 0.5
for key in Down Right Down; do
  xdotool key "$key"
  sleep 0.3
done
step filter-column
xdotool key space
wait_window '^Druh pozemku \( ISKN \)$' 20
codes=$win
sleep 1
step filter-codes
keys_to "$codes" Down space
sleep 0.5
keys_to "$codes" Return
wait_gone '^Druh pozemku \( ISKN \)$' 20
sleep 1
step filter-chosen
cp "$last_shot" "$artifacts/$route-filter-chosen.png"
click_at $((X + WIDTH - 133)) $((Y + 303))
wait_gone '^Vytváření nového filtru$' 20
sleep 2
step filtered
cp "$last_shot" "$artifacts/$route-filtered.png"
[ "$(rows_below_first)" -lt 20 ] || fail "the filter on the kind of land left more parcels than 55/1"
close_by_keys "$par_list" '^Seznam parcel \( ISKN \)$' Escape

quit_program
echo "PASSED ($route)"
