# Shared steps of the scripts that drive veldview with synthetic input (sourced, not run).

# xdotool's search ends with BadWindow when a window it looks at goes away meanwhile (as windows
# do while a program starts), so a failed search is asked again.

# find_window NAME SECONDS: prints the first visible window whose name matches NAME, waiting up to
# SECONDS for it; fails if there is none by then.
find_window() {
  local window
  for _ in $(seq $(($2 * 10))); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    if [[ -n "$window" ]]; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# window_shown NAME: whether a visible window's name matches NAME now.
window_shown() {
  for _ in 1 2 3; do
    [[ -z $(xdotool search --onlyvisible --name "$1" 2>/dev/null) ]] || return 0
    sleep 0.1
  done
  return 1
}

# The viewer's test hook files, in the run's folder: its open menus, and how many Pause keys it
# has handled.
export VELDVIEW_MENUS_TEXT=${VELDVIEW_MENUS_TEXT:-$PWD/menus.txt}
export VELDVIEW_HANDLED_TEXT=${VELDVIEW_HANDLED_TEXT:-$PWD/handled.txt}

# has_focus WINDOW: whether the keyboard focus is on WINDOW or on a window inside it.
has_focus() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
  xwininfo -tree -id "$1" 2>/dev/null | grep -qiw "$(printf '0x%x' "$focus")"
}

# wait_until WHAT COMMAND...: runs COMMAND every tenth of a second until it succeeds; after 30 s
# (a loaded machine may take that long) it says that WHAT did not come and fails.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  echo "$(basename "$0"): $what did not come" >&2
  return 1
}

# menus_are TITLE: whether TITLE is the viewer's innermost open menu (with TITLE empty, whether no
# menu is open) and the screen shows as many menus; keys sent then reach that menu.
menus_are() {
  local innermost open shown=0 window
  innermost=$(tail -n 1 "$VELDVIEW_MENUS_TEXT" 2>/dev/null) || innermost=
  open=$(grep -c . "$VELDVIEW_MENUS_TEXT" 2>/dev/null) || open=0
  # The menus and the GL surface are the viewer's windows named "veldview" (in _NET_WM_NAME only,
  # which xdotool's search does not read).
  for window in $(xdotool search --onlyvisible --pid "$viewer" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == veldview ]] && shown=$((shown + 1))
  done
  [[ "$innermost" == "$1" && "$shown" -eq $((open + 1)) ]]
}

# pointer_centred: whether the pointer is in the middle of the main window, where flying mode
# puts it.
pointer_centred() {
  local X Y WIDTH HEIGHT SCREEN WINDOW x y
  eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null)"
  eval "$(xdotool getmouselocation --shell 2>/dev/null | sed 's/^X=/x=/;s/^Y=/y=/')"
  [[ -n "${x:-}" && -n "${X:-}" ]] &&
    ((x - (X + WIDTH / 2) <= 1 && (X + WIDTH / 2) - x <= 1 &&
      y - (Y + HEIGHT / 2) <= 1 && (Y + HEIGHT / 2) - y <= 1))
}

# title_ends_with TEXT: whether the main window's title ends with TEXT.
title_ends_with() {
  [[ "$(xdotool getwindowname "$main" 2>/dev/null)" == *"$1" ]]
}

# focus_in NAME: whether a visible window whose name matches NAME has the keyboard focus.
focus_in() {
  local window
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || return 1
  [[ -n "$window" ]] && has_focus "$window"
}

# forget_hook_files: removes what an earlier viewer of the run wrote into the hook files, before
# another one starts.
forget_hook_files() {
  rm -f "$VELDVIEW_MENUS_TEXT" "$VELDVIEW_HANDLED_TEXT"
}

# pauses_handled: how many Pause keys the viewer has handled so far.
pauses_handled() {
  local count
  count=$(head -n 1 "$VELDVIEW_HANDLED_TEXT" 2>/dev/null) || count=
  echo "${count:-0}"
}

pauses_past() { (($(pauses_handled) > $1)); }

# wait_until_handled: waits until the viewer has handled every key and click sent so far and drawn
# a frame after them. Input reaches the viewer in the order it was sent, so a Pause key (which the
# viewer ignores) sent now is handled after all of it. Only for input to the main window, its view
# or its docks: a menu or a dialog would take the Pause itself.
wait_until_handled() {
  local before
  before=$(pauses_handled)
  xdotool key Pause
  wait_until "the viewer's handling of the input sent" pauses_past "$before"
}

wait_for_menu() { wait_until "the menu '$1'" menus_are "$1"; }
wait_for_centred_pointer() { wait_until "the pointer in the middle" pointer_centred; }
wait_for_title() { wait_until "the title '*$1'" title_ends_with "$1"; }
wait_for_focus() { wait_until "the focus in '$1'" focus_in "$1"; }
window_gone() { ! window_shown "$1"; }
wait_until_gone() { wait_until "the end of '$1'" window_gone "$1"; }

# start_viewer VELDVIEW ARGS...: starts the viewer in the background ($viewer) and waits for its
# main window ($main). The viewer is killed if the script ends early.
start_viewer() {
  forget_hook_files
  "$@" &
  viewer=$!
  trap 'kill "$viewer" 2>/dev/null || true' EXIT
  main=$(find_window "Veldmoor Level Viewer" 30) || { echo "$(basename "$0"): no window" >&2; exit 1; }
  # The window shows while the level still loads; the viewer takes the keyboard focus once the
  # load is over, just before it starts handling input. Keys sent earlier would be lost or would
  # race the mouse capture on a busy machine.
  wait_until "the keyboard focus in the main window" has_focus "$main" || exit 1
  wait_until_handled || exit 1
}

# click_view_middle: a left click on the middle of the view, the bottom 800 x 600 of the main
# window under the menu bar, once the viewer has handled it.
click_view_middle() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 300)) click 1
  wait_until_handled
}

# wait_for_file PATH: waits up to 30 s for PATH to hold something.
wait_for_file() {
  for _ in $(seq 300); do
    [[ -s "$1" ]] && return 0
    sleep 0.1
  done
  return 0
}

# viewer_windows: the names of the viewer's visible windows in quotes, sorted, on one line.
viewer_windows() {
  local names=()
  for window in $(xdotool search --onlyvisible --pid "$viewer" 2>/dev/null); do
    names+=("\"$(xdotool getwindowname "$window" 2>/dev/null || true)\"")
  done
  printf '%s\n' "${names[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# click_close_button NAME: a click on the "Close" button at the bottom right of the window NAME
# (the last button of its bottom row, within the layout's margins).
click_close_button() {
  local window
  window=$(find_window "$1" 30) || { echo "$(basename "$0"): no window '$1'" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 25)) click 1
}

# press_alt_f4: the key chord that closes the main window, once no menu holds the keyboard.
press_alt_f4() {
  wait_for_menu ""
  xdotool windowfocus "$main"
  wait_until "the keyboard focus in the main window" has_focus "$main"
  xdotool keydown alt keydown F4 keyup F4 keyup alt
}

# wait_for_viewer: waits up to 30 s for the viewer to end and returns its exit status.
wait_for_viewer() {
  for _ in $(seq 300); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$viewer" 2>/dev/null; then
    echo "$(basename "$0"): veldview did not end" >&2
    exit 1
  fi
  trap - EXIT
  wait "$viewer"
}
