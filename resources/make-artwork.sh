#!/usr/bin/env bash
# Draws the program's artwork with ImageMagick 6 and the DejaVu fonts:
#   maro.ico                 window icon, 16, 32, 48 and 256 px in one Windows icon file
#   maro-ap-configurator.png the same icon at 256 px for the Linux desktop
#   maro_logo.png            the logo in the window, transparent background
# The emblem is an antenna mast sending waves. Everything is drawn on a 1024 px canvas and scaled
# down, which gives clean edges; the output is the same on every run. Run it from anywhere; it
# writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

blue_top='#2f86d8'
blue_bottom='#14457f'
brand='#1b5fa8'
wave='#19a7ce'
grey='#5c6773'

# A wave: an arc of radius $1 and width $2 around the emblem's centre (512,400), from -42 to 42
# degrees on the right ($3 = 1) or mirrored on the left ($3 = -1), with round ends. MVG, filled:
# ImageMagick 6 closes a stroked arc path, so the band is drawn as its outline.
wave_arc() {
    awk -v r="$1" -v w="$2" -v side="$3" 'BEGIN {
        a = 42 * atan2(0, -1) / 180; c = cos(a); s = sin(a); o = r + w / 2; i = r - w / 2
        sweep = (side > 0)
        printf "path \"M %.1f,%.1f A %.1f,%.1f 0 0,%d %.1f,%.1f ",
            512 + side * o * c, 400 - o * s, o, o, sweep, 512 + side * o * c, 400 + o * s
        printf "L %.1f,%.1f A %.1f,%.1f 0 0,%d %.1f,%.1f Z\" ",
            512 + side * i * c, 400 + i * s, i, i, 1 - sweep, 512 + side * i * c, 400 - i * s
        for (y = -1; y <= 1; y += 2) {
            printf "circle %.1f,%.1f %.1f,%.1f ",
                512 + side * r * c, 400 + y * r * s, 512 + side * r * c, 400 + y * r * s + w / 2
        }
    }'
}

# The emblem in a 1024 px square, the mast in colour $1 and the waves in colour $2. Small icons
# get one wave per side and heavier strokes, so they still read at 16 px.
emblem() {
    local mast=$1 waves=$2 detail=$3 out=$4
    local round="stroke-linecap round"
    local stroke=56 dot=64 radii=(176 304)
    if [[ $detail == small ]]; then
        stroke=104 dot=104 radii=(250)
    fi
    local draw=(-stroke none -fill "$waves")
    for radius in "${radii[@]}"; do
        draw+=(-draw "$(wave_arc "$radius" "$stroke" 1)" -draw "$(wave_arc "$radius" "$stroke" -1)")
    done
    draw+=(-fill none -stroke "$mast" -strokewidth "$stroke"
           -draw "$round line 512,470 376,830" -draw "$round line 512,470 648,830")
    if [[ $detail != small ]]; then
        draw+=(-draw "$round line 436,676 588,676")
    fi
    convert -size 1024x1024 xc:none "${draw[@]}" \
        -stroke none -fill "$mast" -draw "circle 512,400 512,$((400 - dot))" "$out"
}

# The icon: the white emblem on a rounded blue square.
icon() {
    local detail=$1 out=$2
    emblem white white "$detail" "$work/emblem-$detail.png"
    convert -size 1024x1024 xc:none -fill white -draw "roundrectangle 24,24 1000,1000 200,200" \
        "$work/shape.png"
    convert -size 1024x1024 "gradient:$blue_top-$blue_bottom" "$work/shape.png" \
        -compose copy-opacity -composite "$work/emblem-$detail.png" -compose over -composite \
        -strip "$out"
}

icon full "$work/icon-full.png"
icon small "$work/icon-small.png"
for size in 16 32; do
    convert "$work/icon-small.png" -resize ${size}x${size} -depth 8 -strip "$work/icon-$size.png"
done
for size in 48 256; do
    convert "$work/icon-full.png" -resize ${size}x${size} -depth 8 -strip "$work/icon-$size.png"
done
convert "$work"/icon-{16,32,48,256}.png maro.ico
cp "$work/icon-256.png" maro-ap-configurator.png

# The logo: the emblem above the wordmark "Maro" and a spaced-out line naming the tool.
emblem "$brand" "$wave" full "$work/emblem-logo.png"
convert "$work/emblem-logo.png" -trim +repage -resize x280 "$work/logo-emblem.png"
convert -background none -fill "$brand" -font DejaVu-Sans-Bold -pointsize 200 label:Maro \
    -trim +repage "$work/logo-word.png"
convert -background none -fill "$grey" -font DejaVu-Sans-Bold -pointsize 44 -kerning 9 \
    label:"AP CONFIGURATOR" -trim +repage "$work/logo-line.png"
convert -background none -gravity center "$work/logo-emblem.png" \
    \( -size 1x36 xc:none \) "$work/logo-word.png" \( -size 1x30 xc:none \) \
    "$work/logo-line.png" -append -bordercolor none -border 16 -resize 25% -depth 8 -strip \
    maro_logo.png
