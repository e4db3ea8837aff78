# Each fuzz target with the library it tests in the normal build and the instrumented copy of that
# library it links in the fuzz build. scripts/test.sh --fuzz runs every target that has a corpus.
set(VR_FUZZ_TARGETS
    fuzz_vr9frameread:vorannetwork:vrfuzzcodec
    fuzz_vr7packread:vorannetwork:vrfuzzcodec
    fuzz_cioconnection:vorannetwork:vrfuzzcodec
    fuzz_cvpanelconfig:panelsetup:vrfuzzpanel)
