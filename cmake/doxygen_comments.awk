# Doxygen input filter of the public headers: their plain comments become the
# reference's text, so the headers need no doxygen markup. Every line keeps
# its number, so that doxygen's warnings name the header's own lines.
#
#   awk -v groups="a.h=group b.h=group ..." -f doxygen_comments.awk HEADER
#
# - The file's first comment documents the file, which joins the group named
#   for its base name in groups (a header missing there fails the filter).
# - A comment at namespace, class or enum level that is directly followed by
#   a declaration documents it; when several declarations follow before the
#   next blank line, they form a member group that shares the comment.
# - A comment after a declaration on its own line documents that member.
# - Comments in function bodies, and comments followed by a blank line, stay
#   plain comments.
# Doxygen's special characters in comment text are escaped outside `code`.

{
    line[NR] = $0
}

END {
    n = NR
    if (!split_groups()) {
        exit 1
    }
    scan()
    convert()
    for (i = 1; i <= n; ++i) {
        print (i in opens_group ? indent_of(line[i]) "/**@{*/ " substr(line[i], length(indent_of(line[i])) + 1) : \
               i in closes_group ? closed(line[i]) : line[i])
    }
}

function split_groups(    count, entries, k, pair, base) {
    count = split(groups, entries, " ")
    for (k = 1; k <= count; ++k) {
        split(entries[k], pair, "=")
        group_of[pair[1]] = pair[2]
    }
    base = FILENAME
    sub(/.*\//, "", base)
    if (!(base in group_of)) {
        print "doxygen_comments.awk: " FILENAME " belongs to no group of the reference" > "/dev/stderr"
        return 0
    }
    file_group = group_of[base]
    file_base = base
    return 1
}

# Per line: code[i] (the code with comments and literal contents removed),
# cpos[i] (column of a comment that starts after code, 0 for none), kind[i]
# (blank, comment or code), scope[i] (file, type or body: where the line
# starts), pre[i] (1 for preprocessor lines and their continuations).
function scan(    i, s, c, len, out, incomment, quote, stmt, depth, macro, k, start) {
    incomment = 0
    depth = 0
    stack[0] = "file"
    stmt = ""
    macro = 0
    for (i = 1; i <= n; ++i) {
        s = line[i]
        len = length(s)
        out = ""
        cpos[i] = 0
        quote = ""
        start = incomment
        for (k = 1; k <= len; ++k) {
            c = substr(s, k, 1)
            if (incomment) {
                if (substr(s, k, 2) == "*/") {
                    incomment = 0
                    ++k
                }
                continue
            }
            if (quote != "") {
                if (c == "\\") {
                    ++k
                } else if (c == quote) {
                    quote = ""
                    out = out c
                }
                continue
            }
            if (substr(s, k, 2) == "//") {
                if (out ~ /[^ \t]/ && cpos[i] == 0) {
                    cpos[i] = k
                }
                break
            }
            if (substr(s, k, 2) == "/*") {
                if (out ~ /[^ \t]/ && cpos[i] == 0) {
                    cpos[i] = k
                }
                incomment = 1
                ++k
                continue
            }
            if (c == "\"" || c == "'") {
                quote = c
            }
            out = out c
        }
        code[i] = out
        if (s ~ /^[ \t]*$/) {
            kind[i] = "blank"
        } else if (out ~ /^[ \t]*$/) {
            kind[i] = start ? "continued" : "comment"
        } else {
            kind[i] = "code"
        }
        scope[i] = stack[depth]
        pre[i] = macro || out ~ /^[ \t]*#/
        macro = pre[i] && out ~ /\\[ \t]*$/
        if (pre[i] || kind[i] != "code") {
            continue
        }
        for (k = 1; k <= length(out); ++k) {
            c = substr(out, k, 1)
            if (c == "{") {
                stack[++depth] = opens_type(stmt) ? "type" : "body"
                stmt = ""
            } else if (c == "}") {
                if (depth > 0) {
                    --depth
                }
                stmt = ""
            } else if (c == ";") {
                stmt = ""
            } else {
                stmt = stmt c
            }
        }
        stmt = stmt " "
    }
}

function opens_type(stmt) {
    return stmt ~ /(^|[^A-Za-z0-9_])(class|struct|union|enum|namespace)([^A-Za-z0-9_]|$)/ || stmt ~ /extern[ \t]*""/
}

function convert(    i, j, first, seen_code) {
    seen_code = 0
    for (i = 1; i <= n; ++i) {
        if (kind[i] == "code") {
            if (!seen_code) {
                seen_code = 1
            }
            trailing(i)
            continue
        }
        if (kind[i] != "comment") {
            continue
        }
        first = i
        for (j = i + 1; j <= n && (kind[j] == "comment" || kind[j] == "continued"); ++j) {
        }
        if (!seen_code) {
            file_comment(first, j - 1)
            seen_code = 1
        } else if (scope[first] != "body" && j <= n && kind[j] == "code" && documentable(j)) {
            block(first, j - 1)
            member_group(first, j)
        }
        i = j - 1
    }
}

# The code line j can carry the comment above it.
function documentable(j,    c) {
    c = code[j]
    return c !~ /^[ \t]*}/ && c !~ /^[ \t]*#[ \t]*(include|endif|undef|error|pragma)/ &&
           c !~ /^[ \t]*(public|protected|private)[ \t]*:/
}

function file_comment(first, last) {
    block(first, last)
    line[first] = marked_opener(line[first], " @file " file_base)
    if (line[last] ~ /\*\/[ \t]*$/) {
        sub(/\*\/[ \t]*$/, "@ingroup " file_group " */", line[last])
    } else {
        line[last] = line[last] " @ingroup " file_group
    }
}

# Turns the comment lines first..last into documentation.
function block(first, last,    i, s, at) {
    for (i = first; i <= last; ++i) {
        s = line[i]
        if (kind[i] == "continued") {
            line[i] = escaped_comment_text(s)
            continue
        }
        match(s, /^[ \t]*/)
        at = RLENGTH
        line[i] = substr(s, 1, at) doc_opener(substr(s, at + 1), "")
    }
}

# "// text" -> "/// text", "/* text" -> "/** text"; tail after the opener
# ("<" for a member's trailing comment).
function doc_opener(s, tail,    opener) {
    opener = substr(s, 1, 2)
    if (s ~ /^(\/\/\/|\/\/!|\/\*\*|\/\*!)/) {
        return s
    }
    return (opener == "//" ? "///" : "/**") tail escaped_comment_text(substr(s, 3))
}

function marked_opener(s, mark,    at) {
    match(s, /^[ \t]*(\/\/\/|\/\*\*)/)
    at = RSTART + RLENGTH - 1
    return substr(s, 1, at) mark substr(s, at + 1)
}

# Escapes doxygen's command and markup characters outside `code` and
# before a "*/" that closes the comment.
function escaped_comment_text(s,    out, k, c, len, incode) {
    out = ""
    incode = 0
    len = length(s)
    for (k = 1; k <= len; ++k) {
        c = substr(s, k, 1)
        if (substr(s, k, 2) == "*/") {
            return out substr(s, k)
        }
        if (c == "`") {
            incode = !incode
        } else if (!incode && index("\\@<>%#&$", c) > 0) {
            out = out "\\"
        }
        out = out c
    }
    return out
}

# A member's own comment after its code on the same line; a deleted
# function without one is documented as deleted.
function trailing(i,    s, c) {
    if (cpos[i] == 0 && scope[i] == "type" && code[i] ~ /=[ \t]*delete[ \t]*;[ \t]*$/) {
        line[i] = line[i] " ///< Deleted."
        return
    }
    if (cpos[i] == 0 || scope[i] == "body" || (pre[i] && code[i] !~ /^[ \t]*#[ \t]*define/)) {
        return
    }
    c = code[i]
    if (c ~ /^[ \t]*}[ \t;]*$/ || c ~ /{[ \t]*$/) {
        return
    }
    s = line[i]
    line[i] = substr(s, 1, cpos[i] - 1) doc_opener(substr(s, cpos[i]), "<")
}

# Declarations from line j to the next blank line (or comment, access
# specifier, destructor, end of scope) share the comment at line first when
# there are several of them and none defines a type.
function member_group(first, j,    k, depth, decls, types, c, end, opens) {
    depth = 0
    decls = 0
    types = 0
    end = 0
    for (k = j; k <= n; ++k) {
        c = code[k]
        if (depth == 0 && k > j && (kind[k] != "code" || c ~ /^[ \t]*}/ || c ~ /^[ \t]*(public|protected|private)[ \t]*:/ ||
                                    c ~ /^[ \t]*(virtual[ \t]+)?~/)) {
            if (kind[k] != "continued") {
                end = k
                break
            }
        }
        if (kind[k] != "code") {
            continue
        }
        if (pre[k]) {
            if (c !~ /\\[ \t]*$/ && depth == 0 && macro_defined(k)) {
                ++decls
            }
            continue
        }
        opens = gsub(/{/, "{", c)
        if (depth == 0 && opens > 0 && opens_type(c)) {
            types = 1
        }
        depth += opens - gsub(/}/, "}", c)
        if (depth == 0 && c ~ /[;}][ \t]*$/ && c !~ /=[ \t]*delete[ \t]*;[ \t]*$/) {
            ++decls
        }
    }
    if (decls < 2 || types || end == 0) {
        return
    }
    opens_group[first] = 1
    closes_group[end] = 1
    if (report) {
        print FILENAME ":" first ": group of " decls > "/dev/stderr"
    }
}

# The line that ends a member group, with the group's end before its text.
function closed(s) {
    return s ~ /^[ \t]*$/ ? "/**@}*/" : indent_of(s) "/**@}*/ " substr(s, length(indent_of(s)) + 1)
}

# The preprocessor directive that ends at line k is a #define.
function macro_defined(k) {
    while (k > 1 && code[k] !~ /^[ \t]*#/) {
        --k
    }
    return code[k] ~ /^[ \t]*#[ \t]*define/
}

function indent_of(s) {
    match(s, /^[ \t]*/)
    return substr(s, 1, RLENGTH)
}
