#!/usr/bin/env bash
# Starts veldview with the given arguments, plays the steps on its window in order, then ends
# the program with Alt+F4. The program's standard output goes to our standard output.
# Usage: drive_steps.sh VELDVIEW ARGS... -- STEP...
# Steps: key:KEYS     xdotool key KEYS (e.g. key:ctrl+o, key:shift+F2; 'key:F12 F12' presses
#                     one key after the other at once)
#        hold:KEY:S   hold KEY down for S seconds
#        sleep:S      wait S seconds
#        wait:GLOB    wait up to 30 s for a file matching GLOB
#        title        print the main window's title on a line of its own
#        size:W:H     resize the main window to W x H
#        geometry     print the main window's size as "size WxH" on a line of its own
#        view:N       open the View menu with the keyboard and choose its item N (from 0,
#                     separators skipped)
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
#        click-close:NAME  click the "Close" button at the bottom right of the window NAME
#        focus:NAME   give the window NAME the keyboard focus
#        click:NAME   click the middle of the window NAME
#        pointer      print "pointer grabbed" or "pointer free" (whether a program holds the
#                     pointer) through the program named by $POINTER_GRABBED
#        width:NAME   print the width of the window NAME as "width W" on a line of its own
#        click-at:FILE:KEY  wait up to 10 s for a line "KEY<tab>...<tab>X Y" in FILE, then click the
#                     screen point X, Y (the properties panel's hook file names its editors so)
#        click-on:FILE:TEXT  click the screen point "@X,Y" that ends the first line of FILE holding
#                     TEXT, waiting up to 10 s for such a line (a test hook's file)
#        double-click-on:FILE:TEXT  the same with a double click
#        type:TEXT    type TEXT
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
for step in "$@"; do
  case "$step" in
    key:*)
      # shellcheck disable=SC2086 # several keys are several words
      xdotool key ${step#key:}
      sleep 0.5
      ;;
    hold:*)
      held=${step#hold:}
      xdotool keydown "${held%%:*}"
      sleep "${held#*:}"
      xdotool keyup "${held%%:*}"
      sleep 0.3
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
      sleep 0.5
      ;;
    geometry)
      eval "$(xdotool getwindowgeometry --shell "$main")"
      echo
      echo "size ${WIDTH}x${HEIGHT}"
      ;;
    view:*)
      xdotool key alt+v
      wait_for_menu View
      for _ in $(seq "${step#view:}"); do xdotool key Down; sleep 0.1; done
      xdotool key Return
      wait_for_menu ""
      sleep 0.5
      ;;
    menu:*) wait_for_menu "${step#menu:}" ;;
    no-menu) wait_for_menu "" ;;
    titled:*) wait_for_title "${step#titled:}" ;;
    focused:*) wait_for_focus "${step#focused:}" ;;
    gone:*) wait_until_gone "${step#gone:}" ;;
    centred) wait_for_centred_pointer ;;
    pointer-free) wait_until "the free pointer" pointer_free ;;
    click-middle) click_view_middle ;;
    button:*) xdotool click "${step#button:}"; sleep 0.5 ;;
    focus-main) xdotool windowfocus "$main"; sleep 0.3 ;;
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
      sleep 0.5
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
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
      sleep 0.3
      xdotool click 1
      sleep 0.5
      ;;
    click-at:*)
      wanted=${step#click-at:}
      point=
      for _ in $(seq 100); do
        point=$(grep -s "^${wanted#*:}"$'\t' "${wanted%%:*}" | tail -n 1 | awk -F '\t' '{print $NF}')
        [[ -n "$point" ]] && break
        sleep 0.1
      done
      [[ -n "$point" ]] || { echo "drive_steps.sh: no '${wanted#*:}' in ${wanted%%:*}" >&2; exit 1; }
      # shellcheck disable=SC2086 # the point is two words
      xdotool mousemove $point
      sleep 0.3
      xdotool click 1
      sleep 0.5
      ;;
    focus:*)
      xdotool windowfocus "$(find_window "${step#focus:}" 30)"
      sleep 0.3
      ;;
    click-on:* | double-click-on:*)
      target=${step#*click-on:}
      point=""
      for _ in $(seq 100); do
        point=$(grep -F -- "${target#*:}" "${target%%:*}" 2>/dev/null | grep -o '@[0-9-]*,[0-9-]*$' |
          head -n 1) && [[ -n "$point" ]] && break
        sleep 0.1
      done
      [[ -n "$point" ]] || { echo "drive_steps.sh: nothing to click for '$step'" >&2; exit 1; }
      point=${point#@}
      xdotool mousemove "${point%,*}" "${point#*,}"
      sleep 0.3
      if [[ $step == double-* ]]; then xdotool click --repeat 2 --delay 100 1; else xdotool click 1; fi
      sleep 0.5
      ;;
    type:*)
      xdotool type --delay 50 "${step#type:}"
      sleep 0.5
      ;;
    *) echo "drive_steps.sh: unknown step '$step'" >&2; exit 2 ;;
  esac
done
press_alt_f4
wait_for_viewer
