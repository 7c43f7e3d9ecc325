# The office stand-in and the UNO runtime it needs.
target_link_libraries(bench_office_merge PRIVATE quillmar_office)
