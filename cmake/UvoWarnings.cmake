# Warnings are errors on the project's own code.
function(uvo_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wundef -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endfunction()
