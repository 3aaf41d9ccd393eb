#!/bin/sh
# Screenshots of the program's windows under a real window manager: openbox on an Xvfb screen
# of 1920 x 1080 and of 1366 x 768, in English (-e) and Japanese, with nothing loaded and at the
# end of the worked example. Each case starts with settings of its own (a first start), then
# starts again on them (the places kept at the first close). Beside each PNG goes the list of the
# top-level windows with their frames (xwininfo), and frames.txt lists every frame that is not
# wholly on the screen.
#
#   [SCREENS_WAIT=S] [SCREENS_ONLY=PATTERN] tools/screens.sh [BUILD_DIR [OUT_DIR [PROGRAM]]]     (defaults: build, build/screens, Sorbentine)
#
# Needs xvfb-run, openbox, xwininfo, xdotool and ImageMagick's import.
set -eu

build=$(cd "${1:-build}" && pwd)
out=${2:-$build/screens}
program=${3:-Sorbentine}
wait_s=${SCREENS_WAIT:-12}
# SCREENS_ONLY=PATTERN takes only the cases whose name (such as empty-ja-1366x768) matches it.
only=${SCREENS_ONLY:-*}
mkdir -p "$out"
out=$(cd "$out" && pwd)
: >"$out/frames.txt"

for tool in xvfb-run openbox xwininfo xdotool import; do
    command -v "$tool" >/dev/null || { echo "screens.sh: $tool is missing" >&2; exit 1; }
done

# One session: openbox, the program with the given arguments in the given folder, a screenshot
# after $wait_s seconds with the list of openbox's frames (the root's children), then Ctrl+Q in
# the program's window, which closes it as a user does (and writes its places, without -x).
session() { # name size folder args...
    name=$1 size=$2 folder=$3
    shift 3
    xvfb-run -a -s "-screen 0 ${size}x24" sh -c '
        out=$1 name=$2 folder=$3 wait_s=$4 program=$5
        shift 5
        openbox >/dev/null 2>&1 &
        wm=$!
        sleep 1
        cd "$folder"
        "$program" "$@" >"$out/$name.log" 2>&1 &
        app=$!
        sleep "$wait_s"
        import -window root "$out/$name.png"
        # Each window shown, with its frame: the place of the window less the extents of the frame.
        for id in $(xdotool search --onlyvisible --name "."); do
            title=$(xdotool getwindowname "$id")
            info=$(xwininfo -id "$id")
            x=$(echo "$info" | sed -n "s/.*Absolute upper-left X: *//p")
            y=$(echo "$info" | sed -n "s/.*Absolute upper-left Y: *//p")
            w=$(echo "$info" | sed -n "s/.*Width: *//p")
            h=$(echo "$info" | sed -n "s/.*Height: *//p")
            ext=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n "s/.*= *//p" | tr -d " ")
            [ -z "$ext" ] && continue
            l=${ext%%,*} rest=${ext#*,} r=${rest%%,*} rest=${rest#*,} t=${rest%%,*} bo=${rest#*,}
            echo "$((w + l + r)) $((h + t + bo)) $((x - l)) $((y - t)) $title"
        done >"$out/$name.windows.txt"
        main=$(xdotool search --onlyvisible --name "^Sorbentine" | head -n 1)
        [ -n "$main" ] && xdotool windowactivate --sync "$main" key ctrl+q 2>/dev/null || true
        for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
        kill -KILL "$app" 2>/dev/null || true
        kill "$wm" 2>/dev/null || true
    ' sh "$out" "$name" "$folder" "$wait_s" "$build/$program" "$@"
    # The frames not wholly on the screen.
    screen_w=${size%x*} screen_h=${size#*x}
    while read -r w h x y title; do
        [ -z "$w" ] && continue
        if [ "$x" -lt 0 ] || [ "$y" -lt 0 ] || [ $((x + w)) -gt "$screen_w" ] || [ $((y + h)) -gt "$screen_h" ]; then
            echo "$name: $title: frame ${w}x${h}+${x}+${y} not wholly on the ${size} screen" >>"$out/frames.txt"
        fi
    done <"$out/$name.windows.txt"
}

for size in 1920x1080 1366x768; do
    for lang in en ja; do
        flag=
        [ "$lang" = en ] && flag=-e
        for case in empty example; do
            case "$case-$lang-$size" in
                $only) ;;
                *) continue ;;
            esac
            home=$(mktemp -d)
            for start in first again; do
                name="$case-$lang-$size-$start"
                if [ "$case" = example ]; then
                    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
                        session "$name" "$size" "$build/example" $flag -b example.bat -x
                else
                    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
                        session "$name" "$size" "$home" $flag
                fi
            done
            rm -rf "$home"
        done
    done
done
echo "screens.sh: screenshots in $out"
