#ifndef SORBENTINE_CMDWORDLIST_H
#define SORBENTINE_CMDWORDLIST_H

// The command words in code order, 0 to 120. The word table and the code names are both made
// from this list, so a handler's key names its word: Cmd::calib_exec is the code of "calib_exec".
// "enerugy" in two of the words is the system's own spelling, which scripts use: it must stay.
#define SORBENTINE_COMMAND_WORDS(X) \
    X(clear_I1_files) X(clear_I0_files) X(set_i1_energy_pattern) X(set_i0_energy_pattern) X(load_I1_files) \
    X(load_I0_files) X(load_I1_files_of_pattern) X(load_I0_files_of_pattern) X(cut_f_i0) X(cut_f_i1) \
    X(cut_l_i0) X(cut_l_i1) X(skip_i0) X(skip_i1) X(show_latest_i0) X(show_latest_i1) X(eng_by_name_i0) \
    X(eng_by_name_i1) X(eng_by_name_reg_exp_i0) X(eng_by_name_reg_exp_i1) X(eng_by_name_factor_i0) \
    X(eng_by_name_factor_i1) X(eng_by_calc_i0) X(eng_by_calc_i1) X(eng_calc_base_i0) X(eng_calc_base_i1) \
    X(eng_calc_delta_i0) X(eng_calc_delta_i1) X(eng_calc_end_i0) X(eng_calc_end_i1) X(eng_calc_num_i0) \
    X(eng_calc_num_i1) X(eng_calc_even_in_eng_i0) X(eng_calc_even_in_eng_i1) X(eng_calc_even_in_deg_i0) \
    X(eng_calc_even_in_deg_i1) X(eng_calc_disp_unit_i0) X(eng_calc_disp_unit_i1) X(eng_by_ref_i0) \
    X(eng_by_ref_i1) X(set_fluo_type) X(set_band_w) X(set_band_h) X(select_disp_image) X(seek_image) \
    X(save_image) X(save_image_w_num) X(save_all_images) X(save_data) X(save_data_as_tiff) X(move_position) \
    X(save_spectra) X(cbar_set_range) X(cbar_set_all) X(select_region) X(scale_reset) X(zoom_in) \
    X(tavrinel_normalize) X(tavrinel_enerugy_correction) X(analyzer_show_window) X(analyzer_set_LCF_std) \
    X(analyzer_set_LCF_mode) X(analyzer_exec_LCF) X(analyzer_select_image) X(analyzer_select_image_type) \
    X(analyzer_set_ra_energy) X(analyzer_set_ra_factor) X(analyzer_exec_ra) X(analyzer_set_fixed_scale) \
    X(analyzer_set_scale_max) X(analyzer_set_scale_min) X(analyzer_set_dMut_scale_max) \
    X(analyzer_set_dMut_scale_min) X(analyzer_set_ratio_scale_max) X(analyzer_set_ratio_scale_min) \
    X(analyzer_view_normalize) X(analyzer_view_enerugy_correction) X(analyzer_target_elements) \
    X(analyzer_select_analysis_mode) X(analyzer_elems_select_target) X(analyzer_elems_select_show) \
    X(analyzer_elems_set_deVs) X(analyzer_elems_set_corr_th) X(analyzer_elems_select_disp_mode) \
    X(analyzer_elems_set_use) X(analyzer_elems_sort_by_an) X(analyzer_elems_roi) X(analyzer_elems_thdmut) \
    X(analyzer_elems_no_neg) X(analyzer_elems_bg_dMut) X(analyzer_elems_bg_dMutR) X(analyzer_elems_bg_dE) \
    X(analyzer_elems_bg_ROI) X(analyzer_elems_bg_NROI) X(analyzer_exec_elems) X(calib_show_window) \
    X(calib_load_std) X(calib_set_edge_eV) X(calib_exec) X(calib_load_map) X(calib_clear_map) \
    X(calib_save_map) X(saveDataCfg_show_window) X(saveDataCfg_save_as_tiff) X(saveDataCfg_save_as_text) \
    X(saveDataCfg_tiff_fix_scale) X(saveDataCfg_tiff_scale_min) X(saveDataCfg_tiff_scale_max) \
    X(saveDataCfg_tiff_as_analyzed) X(saveDataCfg_text_as_csv) X(saveDataCfg_text_as_ssv) \
    X(saveDataCfg_text_as_xyz) X(saveDataCfg_text_as_vals) X(quit) X(Use_I0) X(Suggest_Elm) X(Suggesting_Elm) \
    X(Suggesting_Edge) X(Suggesting_Edge_eV) X(Suggesting_Pre_End_eV) X(Suggesting_Post_Start_eV)

namespace Cmd {

enum Code : int {
#define SORBENTINE_COMMAND_CODE(word) word,
    SORBENTINE_COMMAND_WORDS(SORBENTINE_COMMAND_CODE)
#undef SORBENTINE_COMMAND_CODE
        CommonWordCount,
    // Words of the current build beyond the common set.
    save_data_float = CommonWordCount + 1,
    save_results_h5,
    load_I0_spectrum,
    // The phase analysis: principal components, clusters and their spectra as references.
    pca_set_energy_range,
    pca_set_values,
    pca_set_centred,
    pca_exec,
    pca_set_components,
    cluster_set_count,
    cluster_set_seed,
    cluster_set_weight_exponent,
    cluster_set_drop_first,
    cluster_exec,
    cluster_save_spectra,
    cluster_use_as_references,
    pca_save_table,
    analyzer_remove_LCF_std,
    // The constrained fit's words.
    analyzer_set_LCF_constraint,
    analyzer_save_weights_table,
    // The image view's square pixels.
    view_square_pixels,
    // The phase analysis's jump threshold and the score maps it keeps.
    pca_set_jump_threshold,
    pca_set_score_count,
    // The edge and white-line maps.
    edge_set_edge_window = 160,
    edge_set_white_line_window,
    edge_set_method,
    edge_set_threshold,
    edge_exec,
    edge_save_table,
    edge_save_map,
    // The non-negative components.
    nnma_set_count = 180,
    nnma_set_start,
    nnma_set_lambda_sparse,
    nnma_set_lambda_sim,
    nnma_set_tolerance,
    nnma_set_max_iterations,
    nnma_set_stride,
    nnma_exec,
    nnma_save_spectra,
    nnma_use_as_references,
};

} // namespace Cmd

#endif
