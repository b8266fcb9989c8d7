# Sourced by the Wine scripts: one place for how this project runs Wine.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEARCH=win64
wine_bin=/usr/lib/wine/wine64
[ -x "$wine_bin" ] || wine_bin="$(command -v wine64 || command -v wine)"
export WINELOADER="$wine_bin"
wineserver_bin="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
