# Sourced by the checks that compare a program's SDL window under a virtual X display with the
# headless capture of the same frame: the tools they need (exit 77, "skipped", without them), a
# scratch folder `$out` removed at exit, and the comparison that ends the check.
for tool in xvfb-run import convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The screenshot $out/screen.png cropped to the window (geometry WxH+X+Y, the first argument)
# against the headless picture $out/NAME (the second); both are kept in KELBOR_XVFB_KEEP (/tmp
# by default) to look at. Succeeds only when no pixel differs.
compare_with_capture() {
  convert "$out/screen.png" -crop "$1" +repage "$out/sdl.png"
  diff=$(compare -metric AE "$out/sdl.png" "$out/$2" null: 2>&1 || true)
  cp "$out/sdl.png" "$out/$2" "${KELBOR_XVFB_KEEP:-/tmp}/" 2>/dev/null || true
  echo "pixels that differ: $diff"
  [ "$diff" = "0" ]
}
