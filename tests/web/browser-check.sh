#!/usr/bin/env bash
# The residents' pages checked in a real browser (Debian's chromium, headless, 390 pixels across,
# as a telephone): a demo database with one payment and one household's code, the web service on
# it, and tests/web/browser_check.py signing in and keeping screenshots of each page and of the
# receipt PDF opened. Not part of the ctest run: it needs chromium (apt-get install chromium).
#
#   tests/web/browser-check.sh [OUT]        # screenshots into OUT (default /tmp/estate-web-browser)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../../build}
out=${1:-/tmp/estate-web-browser}
work=$(mktemp -d)
web=
cleanup() {
  if [ -n "$web" ]; then kill "$web" 2>/dev/null || true; wait "$web" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

db=$work/Data.mdb
printf 'demo-password\ndemo-password\n' | "$build/estate-office-db" create "$db" --admin admin --demo >/dev/null
sqlite3 "$db" "INSERT OR REPLACE INTO tblSetting (Name, Value) VALUES ('住户查询网址', 'https://wuye.example.cn/'), ('联系电话', '0571-8888 6666')"
# The first household with a room, and a payment of part of what it owes, taken through the payment
# window's own code.
IFS='|' read -r member building room < <(sqlite3 "$db" \
  "SELECT m.ID, c.CategoryName, r.SubCategoryName FROM tblMember m JOIN tblSubCategory r ON r.ID = m.SubCategoryID
   JOIN tblCategory c ON c.ID = r.CategoryID ORDER BY m.ID LIMIT 1")
touch "$work/go"
"$build/tests/money/payment_writer" "$db" "$member" 1 "$work/go" >/dev/null
code=$("$build/estate-office-db" access-code "$db" --building "$building" --room "$room" | tail -n 1 | tr -d '\r')

"$build/estate-office-web" "$db" --listen 127.0.0.1:0 >"$work/web.out" 2>"$work/web.err" &
web=$!
for _ in $(seq 100); do grep -q 'http://' "$work/web.out" 2>/dev/null && break; sleep 0.1; done
url=$(grep -o 'http://[^ ]*' "$work/web.out")
echo "service: $url  household: $building $room  code: $code"
python3 "$here/browser_check.py" "$url" "$building" "$room" "$code" "$out"
