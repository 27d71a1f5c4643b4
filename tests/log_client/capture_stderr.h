// Runs f with file descriptor 2 sent to a file; returns what f wrote there.
#ifndef UVO_TESTS_CAPTURE_STDERR_H
#define UVO_TESTS_CAPTURE_STDERR_H

#include <cstdio>
#include <string>
#include <unistd.h>

template <typename F> std::string CaptureStderr(F f)
{
    fflush(stderr);
    FILE *capture = tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    f();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    rewind(capture);
    for (int c; (c = fgetc(capture)) != EOF;)
        text += static_cast<char>(c);
    fclose(capture);
    return text;
}

#endif
