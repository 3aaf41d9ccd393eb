:for L $i 1 3
save_image img$i.png
:echo "at $i"
:next L
zoom_in
