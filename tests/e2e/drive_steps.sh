#!/usr/bin/env bash
# Starts veldview with the given arguments, plays the steps on its window in order, then ends
# the program with Alt+F4. The program's standard output goes to our standard output.
# Usage: drive_steps.sh VELDVIEW ARGS... -- STEP...
# Steps that go to the main window, its view or its docks wait until the viewer has handled them
# and drawn a frame after them (through a Pause key: see wait_until_handled), so the next step sees
# their effect. Input that goes to a menu or a dialog, or opens one, cannot be followed that way:
# its steps send it and go on, and the next step waits for what it needs (menu:, focused:, gone:).
# Steps: key:KEYS     xdotool key KEYS (e.g. key:ctrl+o, key:shift+F2; 'key:F12 F12' presses
#                     one key after the other at once), then waits until they are handled
#        press:KEYS   the same without the wait: for keys that open or go to a menu or a dialog
#        hold:KEY:S   hold KEY down for S seconds, then wait until it is handled
#        sleep:S      wait S seconds (for what takes a time of its own, such as a timeout)
#        wait:GLOB    wait up to 30 s for a file matching GLOB
#        title        print the main window's title on a line of its own
#        size:W:H     resize the main window to W x H, waiting for the new size to be handled
#        geometry     print the main window's size as "size WxH" on a line of its own
#        view:N       open the View menu with the keyboard and choose its item N (from 0,
#                     separators skipped), waiting until the menu is closed (the item may open a
#                     window: 'handled' waits for an item that does not)
#        menu:TITLE   wait up to 30 s for the menu TITLE (without its '&') to be the innermost
#                     open menu, so that the next keys reach it
#        no-menu      wait up to 30 s for no menu to be open
#        titled:TEXT  wait up to 30 s for the main window's title to end with TEXT
#        focused:NAME wait up to 30 s for the window NAME to have the keyboard focus
#        gone:NAME    wait up to 30 s for no window NAME to be shown
#        centred      wait up to 30 s for the pointer to be in the middle of the main window, where
#                     flying mode puts it
#        pointer-free wait up to 30 s for no program to hold the pointer, as after selection mode
#                     began, through the program named by $POINTER_GRABBED
#        handled      wait until the viewer has handled all input sent so far
#        click-middle click the middle of the 800 x 600 view
#        button:N     click mouse button N where the pointer is (3: the right button)
#        focus-main   give the main window the keyboard focus
#        full:FILE    wait up to 30 s for FILE to be there and not empty
#        copy:FROM:TO copy a file as it is now
#        grab:FILE    save the whole screen as a PNG through the program named by $GRAB_SCREEN
#        grab-main:FILE  the same with the main window's part of the screen only
#        clipboard    print the clipboard's text as "clipboard TEXT" on a line of its own, through
#                     the program named by $READ_CLIPBOARD, once it holds some (30 s at most)
#        windows      print "windows" and the names of the viewer's visible windows, menus
#                     included (named ""), sorted, on a line of its own
#        mouse:DX:DY  move the mouse by DX, DY pixels
#        click-close:NAME  click the "Close" button at the bottom right of the window NAME (no
#                     wait: the window is another's)
#        focus:NAME   give the window NAME the keyboard focus, waiting until it has it
#        click:NAME   click the middle of the window NAME (no wait)
#        pointer      print "pointer grabbed" or "pointer free" (whether a program holds the
#                     pointer) through the program named by $POINTER_GRABBED
#        width:NAME   print the width of the window NAME as "width W" on a line of its own
#        click-at:FILE:KEY  wait up to 30 s for a line "KEY<tab>...<tab>X Y" in FILE, then click the
#                     screen point X, Y (the properties panel's hook file names its editors so)
#        click-on:FILE:TEXT  click the screen point "@X,Y" that ends the first line of FILE holding
#                     TEXT, waiting up to 30 s for such a line (a test hook's file)
#        double-click-on:FILE:TEXT  the same with a double click
#        type:TEXT    type TEXT into the main window's focused field
set -euo pipefail
veldview=$1
shift
args=()
while [[ $# -gt 0 && "$1" != -- ]]; do
  args+=("$1")
  shift
done
[[ $# -gt 0 ]] && shift
source "$(dirname "$0")/drive_common.sh"

pointer_free() { [[ "$("$POINTER_GRABBED")" == free ]]; }

start_viewer "$veldview" "${args[@]}"
# lines_in FILE COMMAND...: prints what COMMAND FILE prints (a grep of a test hook's file), waiting
# up to 30 s for it to print something; fails if it prints nothing by then.
lines_in() {
  local file=$1 lines=
  shift
  for _ in $(seq 300); do
    lines=$("$@" "$file" 2>/dev/null) || lines=
    [[ -n "$lines" ]] && { echo "$lines"; return 0; }
    sleep 0.1
  done
  return 1
}

main_size_is() {
  eval "$(xdotool getwindowgeometry --shell "$main" 2>/dev/null)"
  [[ "${WIDTH:-}x${HEIGHT:-}" == "$1" ]]
}

for step in "$@"; do
  case "$step" in
    key:*)
      # shellcheck disable=SC2086 # several keys are several words
      xdotool key ${step#key:}
      wait_until_handled
      ;;
    press:*)
      # shellcheck disable=SC2086 # several keys are several words
      xdotool key ${step#press:}
      ;;
    hold:*)
      held=${step#hold:}
      xdotool keydown "${held%%:*}"
      sleep "${held#*:}"
      xdotool keyup "${held%%:*}"
      wait_until_handled
      ;;
    sleep:*) sleep "${step#sleep:}" ;;
    wait:*)
      for _ in $(seq 300); do
        compgen -G "${step#wait:}" >/dev/null && break
        sleep 0.1
      done
      ;;
    title) echo; xdotool getwindowname "$main" ;;
    size:*)
      wanted=${step#size:}
      xdotool windowsize "$main" "${wanted%%:*}" "${wanted#*:}"
      wait_until "the size ${wanted/:/x}" main_size_is "${wanted/:/x}"
      wait_until_handled
      ;;
    geometry)
      eval "$(xdotool getwindowgeometry --shell "$main")"
      echo
      echo "size ${WIDTH}x${HEIGHT}"
      ;;
    view:*)
      xdotool key alt+v
      wait_for_menu View
      for _ in $(seq "${step#view:}"); do xdotool key Down; done
      xdotool key Return
      wait_for_menu ""
      ;;
    menu:*) wait_for_menu "${step#menu:}" ;;
    no-menu) wait_for_menu "" ;;
    titled:*) wait_for_title "${step#titled:}" ;;
    focused:*) wait_for_focus "${step#focused:}" ;;
    gone:*) wait_until_gone "${step#gone:}" ;;
    centred) wait_for_centred_pointer ;;
    pointer-free) wait_until "the free pointer" pointer_free ;;
    handled) wait_until_handled ;;
    click-middle) click_view_middle ;;
    button:*)
      xdotool click "${step#button:}"
      wait_until_handled
      ;;
    focus-main)
      xdotool windowfocus "$main"
      wait_until "the keyboard focus in the main window" has_focus "$main"
      wait_until_handled
      ;;
    full:*) wait_for_file "${step#full:}" ;;
    copy:*)
      files=${step#copy:}
      cp "${files%%:*}" "${files#*:}"
      ;;
    grab:*) "$GRAB_SCREEN" "${step#grab:}" ;;
    grab-main:*)
      eval "$(xdotool getwindowgeometry --shell "$main")"
      "$GRAB_SCREEN" "${step#grab-main:}" "$X" "$Y" "$WIDTH" "$HEIGHT"
      ;;
    clipboard)
      for _ in $(seq 300); do
        text=$("$READ_CLIPBOARD") || text=
        [[ -n "$text" ]] && break
        sleep 0.1
      done
      echo
      echo "clipboard $text"
      ;;
    windows) echo; echo "windows $(viewer_windows)" ;;
    mouse:*)
      moved=${step#mouse:}
      xdotool mousemove_relative -- "${moved%%:*}" "${moved#*:}"
      wait_until_handled
      ;;
    click-close:*) click_close_button "${step#click-close:}" ;;
    pointer) echo; echo "pointer $("$POINTER_GRABBED")" ;;
    width:*)
      eval "$(xdotool getwindowgeometry --shell "$(find_window "${step#width:}" 30)")"
      echo
      echo "width ${WIDTH}"
      ;;
    click:*)
      eval "$(xdotool getwindowgeometry --shell "$(find_window "${step#click:}" 30)")"
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
      ;;
    click-at:*)
      wanted=${step#click-at:}
      point=$(lines_in "${wanted%%:*}" grep -s "^${wanted#*:}"$'\t') ||
        { echo "drive_steps.sh: no '${wanted#*:}' in ${wanted%%:*}" >&2; exit 1; }
      point=$(tail -n 1 <<<"$point" | awk -F '\t' '{print $NF}')
      # shellcheck disable=SC2086 # the point is two words
      xdotool mousemove $point click 1
      wait_until_handled
      ;;
    focus:*)
      xdotool windowfocus "$(find_window "${step#focus:}" 30)"
      wait_for_focus "${step#focus:}"
      ;;
    click-on:* | double-click-on:*)
      target=${step#*click-on:}
      point=$(lines_in "${target%%:*}" grep -F -- "${target#*:}" | grep -o '@[0-9-]*,[0-9-]*$' | head -n 1) ||
        { echo "drive_steps.sh: nothing to click for '$step'" >&2; exit 1; }
      point=${point#@}
      xdotool mousemove "${point%,*}" "${point#*,}"
      if [[ $step == double-* ]]; then xdotool click --repeat 2 --delay 100 1; else xdotool click 1; fi
      wait_until_handled
      ;;
    type:*)
      xdotool type --delay 50 "${step#type:}"
      wait_until_handled
      ;;
    *) echo "drive_steps.sh: unknown step '$step'" >&2; exit 2 ;;
  esac
done
press_alt_f4
wait_for_viewer
