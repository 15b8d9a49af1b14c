#!/bin/sh
# Plays the editor view program's part for the tests, the way FAKE_VIEW_MODE asks. Its end of the
# socket is descriptor 3, as for the real program.
case "$FAKE_VIEW_MODE" in
  missing-runtime) exit 127 ;;
  other-version) printf 'hello 99\nready\n' >&3; cat <&3 >/dev/null ;;
  damaged)
    printf 'hello 1\nBAD verb\nmessage broken\\q\n\nready\nmessage {"msg":"after"}\n' >&3
    cat <&3 >/dev/null ;;
  arguments) printf 'hello 1\nready\nmessage %s\n' "$(printf '%s|' "$@")" >&3; cat <&3 >/dev/null ;;
  dies) printf 'hello 1\nready\n' >&3; exit 3 ;;
  killed) printf 'hello 1\nready\n' >&3; kill -KILL $$ ;;
  gives-up) printf 'hello 1\nready\nfailed the page keeps crashing\n' >&3; exit 1 ;;
  deaf) printf 'hello 1\nready\n' >&3; trap '' TERM HUP; while :; do sleep 1 3>&-; done ;;
  hangs-up) printf 'hello 1\nready\n' >&3; exec 3>&-; trap '' TERM HUP; while :; do sleep 1; done ;;
  *)
    printf 'hello 1\nready\n' >&3
    while IFS= read -r line <&3; do
      case "$line" in
        load*) printf 'loaded\n' >&3 ;;
        script*) printf 'message %s\n' "${line#script }" >&3 ;;
        size*) printf 'message {"size":"%s"}\n' "${line#size }" >&3 ;;
      esac
    done ;;
esac
