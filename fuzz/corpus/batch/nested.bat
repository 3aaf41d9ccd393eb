:for I $i 05 1 -2
:for J $j 1 2
set_band_w $i$j
:next J
:next I
