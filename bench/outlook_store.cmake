# The store benchmark needs the stand-in alone.
set_property(TARGET bench_${_n} PROPERTY LINK_LIBRARIES quillmar_outlook quillmar_test_support benchmark::benchmark)
