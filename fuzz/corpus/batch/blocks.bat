:rem_start
save_image a # remark
:rem_end
select_region 0 0 \
  4 4
:end
zoom_out
