#!/usr/bin/env bash
# A WMS server for the tests: MapServer's CGI behind lighttpd on 127.0.0.1 and a free port, over
# shapefiles in EPSG:5514 made by ogr2ogr. The open service is /wms.cgi, the same service behind
# basic authentication (user "zahradnik", password "Lipa-2027") /secure/wms.cgi.
#
#   wms_test_server.sh start <folder> [country]   prints "<port> <pid>" once the server answers;
#                                                 "country": the same layers spread over the
#                                                 country's view, without scale limits
#   wms_test_server.sh stop <folder>    ends the server started in that folder
# Exit 77 when MapServer, lighttpd or ogr2ogr is missing.
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?folder}
mode=${3:-town}

if [ "$cmd" = stop ]; then
  if [ -f "$dir/lighttpd.pid" ]; then kill "$(cat "$dir/lighttpd.pid")" 2>/dev/null || true; fi
  exit 0
fi

mapserv=""
for m in /usr/lib/cgi-bin/mapserv "$(command -v mapserv 2>/dev/null || true)"; do
  if [ -n "$m" ] && [ -x "$m" ]; then mapserv=$m; break; fi
done
lighttpd=$(command -v lighttpd 2>/dev/null || { [ -x /usr/sbin/lighttpd ] && echo /usr/sbin/lighttpd; } || true)
if [ -z "$mapserv" ] || [ -z "$lighttpd" ] || ! command -v ogr2ogr >/dev/null; then
  echo "MapServer (cgi-mapserver), lighttpd or ogr2ogr (gdal-bin) is not installed: tools/install-deps installs them" >&2
  exit 77
fi

mkdir -p "$dir/data" "$dir/www/secure" "$dir/templates"
data=$dir/data

if [ "$mode" = town ]; then
# Three trees, one lawn and one hedge line in Prague's part of the national grid (east-north form).
cat > "$data/stromy.geojson" <<'EOF'
{"type":"FeatureCollection","name":"stromy","features":[
{"type":"Feature","properties":{"cislo":1,"druh":"Lipa malolista","vyska":18.5},"geometry":{"type":"Point","coordinates":[-743200,-1043300]}},
{"type":"Feature","properties":{"cislo":2,"druh":"Javor mlec","vyska":12.0},"geometry":{"type":"Point","coordinates":[-743050,-1043150]}},
{"type":"Feature","properties":{"cislo":3,"druh":"Dub letni","vyska":22.0},"geometry":{"type":"Point","coordinates":[-742900,-1043250]}}]}
EOF
cat > "$data/travniky.geojson" <<'EOF'
{"type":"FeatureCollection","name":"travniky","features":[
{"type":"Feature","properties":{"cislo":10,"nazev":"Park u skoly","plocha":40000},"geometry":{"type":"Polygon","coordinates":[[[-743300,-1043400],[-743000,-1043400],[-743000,-1043100],[-743300,-1043100],[-743300,-1043400]]]}}]}
EOF
cat > "$data/zive_ploty.geojson" <<'EOF'
{"type":"FeatureCollection","name":"zive_ploty","features":[
{"type":"Feature","properties":{"cislo":20,"druh":"Habr"},"geometry":{"type":"LineString","coordinates":[[-743350,-1043050],[-742850,-1043050]]}}]}
EOF
else
# One lawn of 250 by 150 km in the middle of the country, a tree in it and a hedge line above it.
cat > "$data/stromy.geojson" <<'EOF'
{"type":"FeatureCollection","name":"stromy","features":[
{"type":"Feature","properties":{"cislo":1,"druh":"Lipa malolista","vyska":18.5},"geometry":{"type":"Point","coordinates":[-600000,-1020000]}}]}
EOF
cat > "$data/travniky.geojson" <<'EOF'
{"type":"FeatureCollection","name":"travniky","features":[
{"type":"Feature","properties":{"cislo":10,"nazev":"Park u skoly","plocha":40000},"geometry":{"type":"Polygon","coordinates":[[[-800000,-1150000],[-550000,-1150000],[-550000,-1000000],[-800000,-1000000],[-800000,-1150000]]]}}]}
EOF
cat > "$data/zive_ploty.geojson" <<'EOF'
{"type":"FeatureCollection","name":"zive_ploty","features":[
{"type":"Feature","properties":{"cislo":20,"druh":"Habr"},"geometry":{"type":"LineString","coordinates":[[-800000,-980000],[-550000,-980000]]}}]}
EOF
fi
for layer in stromy travniky zive_ploty; do
  ogr2ogr -q -overwrite -f "ESRI Shapefile" -a_srs EPSG:5514 "$data/$layer.shp" "$data/$layer.geojson"
done

cat > "$dir/templates/stromy.html" <<'EOF'
<!-- MapServer Template -->
<p class="strom">Strom [cislo]: [druh], výška [vyska] m</p>
EOF
cat > "$dir/templates/travniky.html" <<'EOF'
<!-- MapServer Template -->
<p class="travnik">Trávník [cislo]: [nazev]</p>
EOF
cat > "$dir/templates/header.html" <<'EOF'
<!-- MapServer Template -->
<html><head><meta charset="UTF-8"><title>Informace</title></head><body>
EOF
cat > "$dir/templates/footer.html" <<'EOF'
<!-- MapServer Template -->
</body></html>
EOF

if [ "$mode" = town ]; then
  extent="-744000 -1044000 -742000 -1042500"
  lawn_scales="    MINSCALEDENOM 100
    MAXSCALEDENOM 50000"
else
  extent="-925000 -1240000 -425000 -920000"
  lawn_scales=""
fi
cat > "$dir/test.map" <<EOF
MAP
  NAME "korvi_test"
  STATUS ON
  SIZE 400 300
  MAXSIZE 4096
  EXTENT $extent
  UNITS METERS
  IMAGECOLOR 255 255 255
  SHAPEPATH "$data"
  PROJECTION
    "init=epsg:5514"
  END
  SYMBOL
    NAME "kruh"
    TYPE ELLIPSE
    FILLED TRUE
    POINTS 1 1 END
  END
  OUTPUTFORMAT
    NAME "png"
    DRIVER AGG/PNG
    MIMETYPE "image/png"
    IMAGEMODE RGBA
    EXTENSION "png"
    FORMATOPTION "GAMMA=0.75"
  END
  WEB
    HEADER "$dir/templates/header.html"
    FOOTER "$dir/templates/footer.html"
    METADATA
      "wms_title" "Zkušební zeleň"
      "wms_abstract" "Stromy, trávníky a živé ploty pro zkoušky"
      "wms_onlineresource" "http://127.0.0.1/wms.cgi?"
      "wms_srs" "EPSG:5514 EPSG:2065"
      "wms_enable_request" "*"
      "wms_feature_info_mime_type" "text/html"
      "wms_encoding" "UTF-8"
    END
  END
  LAYER
    NAME "travniky"
    GROUP "zelen"
    TYPE POLYGON
    STATUS ON
    DATA "travniky"
    TEMPLATE "$dir/templates/travniky.html"
    TOLERANCE 0
$lawn_scales
    METADATA
      "wms_title" "Trávníky"
      "wms_group_title" "Zeleň"
      "wms_include_items" "all"
    END
    CLASS
      STYLE
        COLOR 120 200 80
        OUTLINECOLOR 40 120 20
      END
    END
  END
  LAYER
    NAME "stromy"
    GROUP "zelen"
    TYPE POINT
    STATUS ON
    DATA "stromy"
    TEMPLATE "$dir/templates/stromy.html"
    TOLERANCE 12
    TOLERANCEUNITS PIXELS
    METADATA
      "wms_title" "Stromy"
      "wms_group_title" "Zeleň"
      "wms_include_items" "all"
    END
    CLASS
      STYLE
        SYMBOL "kruh"
        SIZE 12
        COLOR 0 90 0
      END
    END
  END
  LAYER
    NAME "zive_ploty"
    TYPE LINE
    STATUS ON
    DATA "zive_ploty"
    METADATA
      "wms_title" "Živé ploty"
    END
    CLASS
      STYLE
        WIDTH 4
        COLOR 160 60 20
      END
    END
  END
END
EOF

# MapServer 8 reads its own configuration first: it names the map file of every request.
cat > "$dir/mapserver.conf" <<EOF
CONFIG
  ENV
    MS_MAPFILE "$dir/test.map"
  END
END
EOF

ln -sf "$mapserv" "$dir/www/wms.cgi"
ln -sf "$mapserv" "$dir/www/secure/wms.cgi"
printf 'zahradnik:Lipa-2027\n' > "$dir/users.txt"

# A free port: the kernel's choice for a socket bound and released at once.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
cat > "$dir/lighttpd.conf" <<EOF
server.modules = ("mod_auth", "mod_authn_file", "mod_cgi", "mod_setenv")
server.document-root = "$dir/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$dir/lighttpd.err"
server.pid-file = "$dir/lighttpd.pid"
server.follow-symlink = "enable"
setenv.add-environment = ("MAPSERVER_CONFIG_FILE" => "$dir/mapserver.conf")
cgi.assign = (".cgi" => "")
auth.backend = "plain"
auth.backend.plain.userfile = "$dir/users.txt"
auth.require = ("/secure/" => ("method" => "basic", "realm" => "korvi", "require" => "valid-user"))
EOF
"$lighttpd" -f "$dir/lighttpd.conf"
for _ in $(seq 1 100); do
  if curl -s -o /dev/null "http://127.0.0.1:$port/wms.cgi?service=WMS&request=GetCapabilities"; then
    echo "$port $(cat "$dir/lighttpd.pid")"
    exit 0
  fi
  sleep 0.1
done
echo "the WMS server did not answer on port $port" >&2
cat "$dir/lighttpd.err" >&2 || true
exit 1
