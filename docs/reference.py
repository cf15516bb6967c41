#!/usr/bin/env python3
"""Writes the module pages of the API reference from the headers.

A module is a public header whose path names the namespace it opens
(vorel/Data/Map/Strict.hpp opens vorel::Data::Map::Strict; a zelbase header is a module of
its own whose names are those it declares). Its public names are what that namespace holds
once the header and what it includes are read: the declarations made in it, the names it
takes with `using X::name;` (or `using X::a, Y::b;`, X possibly a namespace alias) and
everything of a namespace it takes with `using namespace`. A using-declaration names what
qualified lookup finds: what the namespace declares or takes by name itself hides the same
name of the namespaces it takes with `using namespace`. A name taken from a namespace the
reference does not read (std::variant) is listed with its using-declaration. A class
template's explicit specialisations are listed under the template's name where the
template itself is not (zelbase/BigNum.hpp).
Implementation namespaces (`Internal`, `detail`) and the representation types that live in
them appear only where a module takes a name from them.

Each name is listed with the first sentence of the comment above its declaration, followed
by the declarations themselves (overloads, and a class's public members) with their whole
comments. A name without a comment takes its line from docs/api/descriptions.txt, where a
line marked `override` also replaces a comment's first sentence that reads badly on its
own. A public name without any description fails the run (unless docs/api/undescribed.txt
lists it), and so does a module page that lists no names: the list it writes is then
complete and described by construction.

Usage: reference.py SOURCE_DIR OUTPUT_DIR LIBRARY...
Writes OUTPUT_DIR/<library>.md (the library's page, from docs/api/<library>.md and the list
of its modules) and OUTPUT_DIR/modules/<module>.md.
"""

import os
import re
import sys
import textwrap
from collections import OrderedDict

# ---------------------------------------------------------------------------------------
# Reading a header


def strip_code(text):
    """text with comments and the contents of string and character literals blanked."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Entity:
    def __init__(self, ns, name, kind, path, line, comment, head, extra=None, instance=False):
        self.ns, self.name, self.kind = ns, name, kind
        self.path, self.line = path, line
        self.comment = comment  # list of lines
        self.head = head  # the declaration without its body
        self.extra = extra  # using target, member synopsis, or a generated description
        self.instance = instance  # an explicit specialisation of a class template


# The name a using-declaration takes, with the namespace it comes from.
USING_TARGET = r"(?:::)?[\w:]+::(?:\w+|operator[^\s,;]+)"

KEYWORDS = {"decltype", "noexcept", "alignas", "requires", "sizeof", "explicit", "alignof",
            "static_assert", "if", "return", "throw"}


def declarator_name(text):
    """The name a function or variable declaration declares, and its kind."""
    text = re.sub(r"\[\[.*?\]\]", " ", text)
    m = re.search(r"\boperator\s*(\(\)|\[\]|[^\s(\w]+|\s+[\w:<>]+)\s*\(", text)
    if m:
        return "operator" + m.group(1).strip(), "function"
    depth = 0
    i = 0
    while i < len(text):
        c = text[i]
        if c == "<":
            depth += 1
        elif c == ">" and text[i - 1] != "-":
            depth -= 1
        elif c in "(={;" and depth <= 0:
            before = text[:i].rstrip()
            m = re.search(r"(::)?~?(\w+)$", before)
            if m and m.group(2) not in KEYWORDS:
                if m.group(1):
                    return None, None  # a definition of something declared elsewhere
                return m.group(2), "function" if c == "(" else "variable"
            if c != "(":
                return None, None
            # a parenthesised type part (decltype(...)): skip it
            d, j = 0, i
            while j < len(text):
                if text[j] == "(":
                    d += 1
                elif text[j] == ")":
                    d -= 1
                    if d == 0:
                        break
                j += 1
            i = j
        i += 1
    return None, None


def scan_block(lines, start, end, indent, ns, path, defines, out, members=False, public=True):
    """Reads the declarations of lines[start:end] written at the given indentation.

    With members, returns the synopsis entries (comment lines, head) of the public members."""
    pad = " " * indent
    synopsis = []
    comment = []
    access_public = public
    stack = list(ns)
    i = start
    while i < end:
        raw = lines[i]
        s = raw.rstrip()
        if not s.strip():
            comment = []
            i += 1
            continue
        if not s.startswith(pad) or (len(s) > indent and s[indent] == " "):
            if members and re.match(r"^\s*(public|private|protected):", s):
                access_public = s.strip().startswith("public")
            comment = []
            i += 1
            continue
        body = s[indent:]
        if body.startswith("//"):
            comment.append(re.sub(r"^// ?", "", body))
            i += 1
            continue
        if body.startswith("#"):
            m = re.match(r"#define (\w+)\((\w*)\)", body)
            text = body
            raw = [body]
            while text.endswith("\\") and i + 1 < end:
                i += 1
                text = text[:-1] + " " + lines[i].strip()
                raw.append(lines[i])
            if m:
                defines[m.group(1)] = text
                # the body as written, for a maker applied to single names
                body_lines = [re.sub(r"\s*\\$", "", l).rstrip() for l in raw[1:]]
                defines["#maker " + m.group(1)] = (m.group(2), [l for l in body_lines if l.strip()])
            comment = []
            i += 1
            continue
        m = re.match(r"namespace ([\w:]+) \{\s*$", body)
        if m and not members:
            stack.append(m.group(1))
            comment = []
            i += 1
            continue
        if re.match(r'extern "C" \{', body) and not members:
            stack.append("")
            comment = []
            i += 1
            continue
        if body.startswith("}") and not members:
            if stack:
                stack.pop()
            comment = []
            i += 1
            continue
        # A declaration: read it to its end (a ';' or the end of its body).
        j, depth, text_parts, head, ends_body = i, 0, [], None, False
        if re.match(r"[A-Z][A-Z0-9_]*\(\w+\)\s*$", body):
            # a macro applied to a name, a declaration list of its own without a ';'
            text_parts, j, ends_body = [lines[i].rstrip()], i + 1, True
        while j < end and not ends_body:
            code = strip_code(lines[j])
            for k, c in enumerate(code):
                if c in "([{":
                    if c == "{" and depth == 0 and head is None:
                        head = "\n".join(text_parts + [lines[j][:k].rstrip()])
                    depth += 1
                elif c in ")]}":
                    depth -= 1
                    if depth == 0 and c == "}":
                        rest = code[k + 1:].strip()
                        if not rest or rest[0] in ";":
                            ends_body = True
                elif c == ";" and depth == 0:
                    ends_body = True
                    if head is None:
                        head = "\n".join(text_parts + [lines[j][:k].rstrip()]) + ";"
            text_parts.append(lines[j].rstrip())
            j += 1
            if ends_body:
                break
        decl_lines = lines[i:j]
        i = j
        first = body
        text = "\n".join(l[indent:] if l.startswith(pad) else l for l in decl_lines)
        head = head if head is not None else text
        head = "\n".join(l[indent:] if l.startswith(pad) else l for l in head.split("\n"))
        # the line that names the declared thing: the first one not a template head
        main = [l[indent:] for l in decl_lines if l.startswith(pad) and not l[indent:].startswith(" ")]
        main = [l for l in main if not l.startswith("template")] or [first]
        ml = main[0]
        joined = " ".join(x.strip() for x in strip_code(text).split("\n"))
        qual = ".".join(stack)
        name = kind = None
        extra = None
        instance = False
        usings = []  # (name, qualifier) of each name a using-declaration takes
        specialised = first.startswith("template <>") and re.match(r"(?:class|struct) \w+<", ml)
        if re.match(r"(friend|static_assert|template <>|\w+\(.*\)\s*->)", ml) or \
                (first.startswith("template <>") and not specialised):
            pass
        elif m := re.match(r"using namespace ([\w:]+);", ml):
            name, kind, extra = m.group(1), "usingns", m.group(1)
        elif m := re.match(r"using (\w+)\b(\s*\[\[.*?\]\])?\s*=", ml):
            name, kind = m.group(1), "type"
        elif m := re.match(r"using\s+(%s(?:\s*,\s*%s)*)\s*;" % (USING_TARGET, USING_TARGET), joined.strip()):
            # one name or several, each with the namespace it comes from
            for target in m.group(1).split(","):
                qualifier, _, taken = target.strip().rpartition("::")
                usings.append((taken, qualifier))
        elif m := re.match(r"namespace (\w+)\s*=\s*((?:::)?[\w:]+)\s*;", joined.strip()):
            # an alias, which the names after it may be qualified with
            name, kind, extra = m.group(1), "nsalias", m.group(2)
        elif m := re.match(r"(?:class|struct|union)\s+(?:\[\[.*?\]\]\s*)?(\w+)", ml):
            # not a forward declaration, nor a specialisation of a name of another namespace
            # a template's declaration names its primary template, which may be defined
            # only through specialisations
            forward = re.match(r"(?:class|struct|union)\s+\w+\s*;", ml) and \
                not decl_lines[0][indent:].startswith("template")
            if not forward and \
                    not ml[m.end():].lstrip().startswith("::"):
                name, kind, instance = m.group(1), "type", bool(specialised)
                if "{" in strip_code(text) and not members:
                    decl_start = i - len(decl_lines)
                    open_at = next(k for k in range(decl_start, i) if "{" in strip_code(lines[k]))
                    extra = scan_block(lines, open_at + 1, i - 1, indent + 2, [], path, {}, [],
                                       members=True, public=not ml.startswith("class"))
        elif m := re.match(r"enum(?: class| struct)? (\w+)", ml):
            name, kind = m.group(1), "type"
            head = text
        elif m := re.match(r"concept (\w+)", ml):
            name, kind = m.group(1), "concept"
        elif m := re.match(r"(\w+)\((\w+)\)\s*$", ml.strip()):
            # a declaration list: a maker applied to an X-macro list of names
            lst = defines.get(m.group(2))
            maker = defines.get("#maker " + m.group(1))
            if not lst and maker and maker[0] and re.match(r"[a-z]\w*$", m.group(2)):
                # a maker macro applied to one name: the declarations it expands to
                param, body_lines = maker
                head = textwrap.dedent("\n".join(re.sub(r"\b%s\b" % param, m.group(2), l) for l in body_lines))
                # the declarations without their bodies
                head = "\n".join(re.sub(r"\s*\{$", ";", l) for l in head.split("\n")
                                 if l and not l[0].isspace() and l != "}").rstrip(";")
                out.append(Entity(qual, m.group(2), "function", path, i, comment, head))
                comment = []
            if lst:
                for e in re.finditer(r"(CONTENT|EMPTY|TEXT|NUMBER|FLAG)\((\w+), \"([^\"]+)\"\)", lst):
                    what, ident, tag = e.groups()
                    desc = {
                        "CONTENT": "The element `<%s>`: a TagBuilder, applied to the content.",
                        "EMPTY": "The empty element `<%s/>`, a constant fragment.",
                        "TEXT": "The attribute `%s` with a text value (escaped when made).",
                        "NUMBER": "The attribute `%s` with a number value.",
                        "FLAG": "The flag attribute `%s` (its value is its own name), a constant.",
                    }[what] % tag
                    kind_ = "function" if what in ("CONTENT", "TEXT", "NUMBER") else "variable"
                    out.append(Entity(qual, ident, kind_, path, i, [desc], None, desc))
                    if what in ("TEXT", "NUMBER", "FLAG"):
                        d2 = "The attribute name `%s` that `%s` writes." % (tag, ident)
                        out.append(Entity(qual, ident + "_s", "variable", path, i, [d2], None, d2))
        else:
            name, kind = declarator_name(joined)
        public_scope = "detail" not in stack and not any(p.endswith("::detail") for p in stack)
        if members:
            if access_public and (name or kind is None):
                synopsis.append((comment, head if not re.match(r"(class|struct) ", ml) else
                                 head.split("\n")[0].rstrip(" {") + ";"))
        elif usings and public_scope:
            for taken, qualifier in usings:
                out.append(Entity(qual, taken, "using", path, i - len(decl_lines) + 1, comment,
                                  "using %s::%s;" % (qualifier, taken), qualifier))
        elif name and public_scope:
            out.append(Entity(qual, name, kind, path, i - len(decl_lines) + 1, comment, head, extra,
                              instance))
        comment = []
    return synopsis


def read_header(src, rel, out, defines, subst=None):
    with open(os.path.join(src, rel), encoding="utf-8") as f:
        text = f.read()
    if subst:
        text = text.replace(subst[0], subst[1])
    lines = text.split("\n")
    # the comment that opens the file
    intro = []
    for l in lines[1:] if lines and lines[0].startswith("#pragma") else lines:
        if l.startswith("//"):
            intro.append(re.sub(r"^// ?", "", l))
        else:
            break
    includes = re.findall(r'^#include "([^"]+)"', text, re.M)
    flavoured = []
    for m in re.finditer(r"^#define (\w+) (\w+)\n#include \"([^\"]+)\"", text, re.M):
        flavoured.append(m.groups())
    scan_block(lines, 0, len(lines), 0, [], rel, defines, out)
    return intro, includes, flavoured


# ---------------------------------------------------------------------------------------
# Modules and their names


class Index:
    def __init__(self, src, libs):
        self.src = src
        self.entities = []
        self.defines = {}
        self.files = {}
        headers = []
        for lib in libs:
            for root, _, names in os.walk(os.path.join(src, lib)):
                for n in names:
                    if n.endswith(".hpp"):
                        headers.append(os.path.relpath(os.path.join(root, n), src))
        headers.sort()
        # the X-macro lists first: declarations elsewhere refer to them
        for h in headers:
            with open(os.path.join(src, h), encoding="utf-8") as f:
                for m in re.finditer(r"^#define (\w+)\((?:[^)]*)\)((?:[^\n]*\\\n)*[^\n]*)", f.read(), re.M):
                    self.defines[m.group(1)] = m.group(2)
        for h in headers:
            found = []
            intro, includes, flavoured = read_header(src, h, found, self.defines)
            self.files[h] = (intro, includes, found)
            for macro, value, inc in flavoured:
                more = []
                read_header(src, inc, more, self.defines, (macro, value))
                self.files[h][2].extend(more)
        self.headers = headers
        # declarations in the order a reader meets them: a header after those it includes
        order, seen = [], set()

        def visit(h):
            if h in seen or h not in self.files:
                return
            seen.add(h)
            for inc in self.files[h][1]:
                visit(inc)
            order.append(h)

        for h in headers:
            visit(h)
        self.by_ns = {}
        for h in order:
            for e in self.files[h][2]:
                self.by_ns.setdefault(e.ns, []).append(e)
        # namespace aliases: (namespace, alias) -> what the alias names, as written
        self.aliases = {(e.ns, e.name): e.extra for es in self.by_ns.values() for e in es
                        if e.kind == "nsalias"}
        self.namespaces = set(self.by_ns)
        for ns in list(self.namespaces):
            parts = ns.split("::")
            for k in range(1, len(parts)):
                self.namespaces.add("::".join(parts[:k]))

    def closure(self, header):
        seen, todo = [], [header]
        while todo:
            h = todo.pop(0)
            if h in seen or h not in self.files:
                continue
            seen.append(h)
            todo.extend(self.files[h][1])
        return seen

    def resolve_ns(self, name, within):
        """The namespace that `name`, written in namespace `within`, refers to; a namespace
        alias it starts with is followed."""
        if name.startswith("::"):
            name, within = name[2:], ""
        first, _, rest = name.partition("::")
        parts = within.split("::") if within else []
        for k in range(len(parts), -1, -1):
            scope = "::".join(parts[:k])
            if (scope, first) in self.aliases:
                target = self.resolve_ns(self.aliases[(scope, first)], scope)
                return target + "::" + rest if rest else target
            cand = "::".join(parts[:k] + [name])
            if cand in self.namespaces:
                return cand
        return name

    def lookup(self, ns, name, seen=None):
        """The declarations that `ns::name` names, as qualified lookup finds them: those the
        namespace holds itself (using-declarations followed) hide those of the namespaces it
        takes with `using namespace` (a strict face's own zipWithMatched hides the lazy one)."""
        seen = set() if seen is None else seen
        if ns in seen:
            return []
        seen.add(ns)
        own = []
        for e in self.by_ns.get(ns, []):
            if e.name != name or e.kind == "usingns":
                continue
            if e.kind == "using":
                found = self.lookup(self.resolve_ns(e.extra, ns), e.name) or [e]
            else:
                found = [e]
            own.extend(x for x in found if x not in own)
        if own:
            return own
        result = []
        for e in self.by_ns.get(ns, []):
            if e.kind == "usingns":
                result.extend(x for x in self.lookup(self.resolve_ns(e.extra, ns), name, seen) if x not in result)
        return result

    def names_of(self, ns, files=None, seen=None):
        """OrderedDict name -> list of entities that the namespace holds, usings followed."""
        seen = set() if seen is None else seen
        if ns in seen:
            return OrderedDict()
        seen.add(ns)
        result = OrderedDict()
        for e in self.by_ns.get(ns, []):
            if files is not None and e.path not in files:
                continue
            if e.kind == "usingns":
                target = self.resolve_ns(e.extra, ns)
                for n, es in self.names_of(target, None, seen).items():
                    result.setdefault(n, []).extend(x for x in es if x not in result.get(n, []))
            elif e.kind == "using":
                target = self.resolve_ns(e.extra, ns)
                # a name of a namespace the reference does not read (std::variant) is
                # listed with the using-declaration itself
                found = self.lookup(target, e.name) or [e]
                result.setdefault(e.name, []).extend(x for x in found if x not in result[e.name])
            else:
                result.setdefault(e.name, []).append(e)
        return result


def module_namespace(lib, header, index):
    """The namespace a header is the module of, or None for a part of a module.

    The header's path names it (a library directory zel-x stands for the namespace zel)."""
    parts = header[:-4].split("/")
    parts[0] = "zel" if lib.startswith("zel-") else lib
    if parts[0] == "zel" and parts[1] == "Zel":
        del parts[1]
    want = "::".join(parts)
    for h in index.closure(header):
        for e in index.files[h][2]:
            if e.ns == want:
                return e.ns
    return None


# ---------------------------------------------------------------------------------------
# Writing the pages


def first_sentence(lines):
    text = " ".join(l.strip() for l in lines if l.strip())
    # the first sentence; one that ends in a colon goes on to what the colon introduces
    pieces = re.split(r"(?<=[.:;])\s+(?=[A-Z`(])|(?<=\.)\s*$", text)
    text = pieces[0].strip()
    for more in pieces[1:]:
        if not text.endswith(":") or not more.strip():
            break
        text += " " + more.strip()
    if len(text) > 240:
        text = text[:237].rsplit(" ", 1)[0] + " ..."
    return text


def escape(text):
    """Markdown text for the reference: code spans kept, anything else made literal."""
    out = []
    for k, piece in enumerate(re.split(r"(`[^`]*`)", text)):
        if k % 2:
            out.append(piece)
        else:
            piece = piece.replace("\\", "\\\\").replace("@", "\\@").replace("<", "&lt;").replace(">", "&gt;")
            piece = re.sub(r"([*_#|])", r"\\\1", piece)
            piece = piece.replace("&&", "&amp;&amp;")
            out.append(piece)
    return "".join(out)


def anchor(*parts):
    return re.sub(r"[^A-Za-z0-9_]", lambda m: "_%02x" % ord(m.group(0)), "_".join(parts))


def removed_message(es):
    for e in es:
        m = re.search(r'Whoops<\s*"([^"]*)"', e.head or "")
        if m:
            return m.group(1)
    return None


USED = set()  # the lines of descriptions.txt that described a name


def describe(es, ns, extra):
    """The one-line description of a name: an overriding line of docs/api/descriptions.txt,
    the comment above its first declaration, a line of descriptions.txt, or the comment
    above another of its declarations."""
    scope = ns
    while scope:
        if ("override", scope, es[0].name) in extra:
            USED.add(("override", scope, es[0].name))
            return extra[("override", scope, es[0].name)]
        scope = scope.rpartition("::")[0]
    for e in es[:1]:
        if isinstance(e.extra, str) and e.kind in ("function", "variable") and e.head is None:
            return e.extra
        if e.comment and not e.comment[0].startswith("The same"):
            return first_sentence(e.comment)
    scope = ns
    while scope:
        if (scope, es[0].name) in extra:
            USED.add((scope, es[0].name))
            return extra[(scope, es[0].name)]
        scope = scope.rpartition("::")[0]
    for e in es[1:]:
        if e.comment and not e.comment[0].startswith("The same"):
            return first_sentence(e.comment)
    return None


def without_own_name(name, desc, known):
    """A description that opens by naming its own name ("`take`: the first i elements")
    without that opening, where the table beside it shows the name already."""
    m = re.match(r"`([^`]+)`((?:\s*(?:/|,)\s*`[^`]+`)*)\s*:\s+(\S.*)$", desc)
    if not m:
        return desc
    named = re.findall(r"`([^`]+)`", desc[:m.start(3)])
    if name not in named and name not in [n.replace("'", "_") for n in named]:
        return desc
    rest = m.group(3)
    # a word is capitalised; code (a name of the module or of a parameter, a formula such
    # as "f(x)", "go (Node x ts)" or "run f(b)") is left as written
    w = re.match(r"([a-z]+)\b(.?)\s*(\S*)", rest)
    if not w:
        return rest
    if w.group(1) not in ("a", "an", "the", "every", "each", "all", "what") and (
            len(w.group(1)) == 1 or w.group(1) in known or w.group(2) == "(" or
            w.group(3).startswith("(") or re.match(r"[a-z]\d*\b", w.group(3))):
        return rest
    return rest[0].upper() + rest[1:]


def scopes(ns):
    parts = ns.split("::")
    return ["::".join(parts[:k]) for k in range(len(parts), 0, -1)]


def read_descriptions(path):
    """Lines `namespace name: description`; a namespace covers the modules nested in it.

    A line `override namespace name: description` replaces the first sentence of the
    name's own comment (one that reads badly out of its context)."""
    extra = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                if not line.strip() or line.startswith("#"):
                    continue
                m = re.match(r"^(override )?([\w:]+) (\S+): (.+)$", line.rstrip())
                if not m:
                    sys.stderr.write("%s:%d: not a description line\n" % (path, number))
                    sys.exit(1)
                key = (m.group(2), m.group(3))
                key = ("override",) + key if m.group(1) else key
                if key in extra:
                    sys.stderr.write("%s:%d: %s described twice\n" % (path, number, " ".join(key)))
                    sys.exit(1)
                extra[key] = m.group(4)
    return extra


def write_module(index, lib, header, ns, out_dir, missing, extra, hidden):
    files = set(index.closure(header))
    if lib == "zelbase":
        names = index.names_of(ns, {header})
    else:
        names = index.names_of(ns, files)
        # a C interface the header declares beside its namespace
        for e in index.files[header][2]:
            if e.ns == "":
                names.setdefault(e.name, []).append(e)
    mod_id = anchor("mod", *ns.split("::")) if lib != "zelbase" else anchor("mod", header[:-4])
    title = ns if lib != "zelbase" else ns + " (" + header + ")"
    intro = index.files[header][0]
    page = ["# %s {#%s}" % (title, mod_id), "", "`#include <%s>`" % header, ""]
    page += format_comment(intro)
    page.append("")
    groups = OrderedDict((k, []) for k in ("Types and interfaces", "Operations", "Constants",
                                           "From other libraries", "Removed names"))
    for name, es in names.items():
        # the specialisations of a template are shown where the template is not
        # (zelbase/BigNum.hpp: the text forms of the big numbers)
        es = [e for e in es if not e.instance] or es
        if not es or any((scope, name) in hidden for scope in scopes(ns)):
            continue
        msg = removed_message(es)
        if msg:
            groups["Removed names"].append((name, es, msg))
            continue
        desc = describe(es, ns, extra)
        if desc:
            heads = " ".join(e.head or "" for e in es)
            desc = without_own_name(name, desc, set(names) | set(re.findall(r"\w+", heads)))
        if desc is None:
            where = es[0]
            missing.append((ns + "::" + name, "%s:%d" % (where.path, where.line)))
            desc = ""
        kind = es[0].kind
        # (a using-declaration stands for itself only when what it names is not read here)
        group = {"type": "Types and interfaces", "concept": "Types and interfaces",
                 "variable": "Constants", "nsalias": "Constants",
                 "using": "From other libraries"}.get(kind, "Operations")
        groups[group].append((name, es, desc))
    listed = sum(len(v) for v in groups.values())
    page.append("Names: %d." % listed)
    # a page of namespace aliases only (a short name for another namespace) offers nothing
    # of its own
    own = sum(1 for v in groups.values() for _, es, _ in v if es[0].kind != "nsalias")
    page.append("")
    for group, items in groups.items():
        if not items:
            continue
        page += ["## %s {#%s}" % (group, anchor(mod_id, "group", group)), ""]
        page += ["<table class=\"ops\">"]
        for name, es, desc in items:
            page.append("<tr><td>\\ref %s \"%s\"</td><td>%s</td></tr>" % (anchor(mod_id, name), name, escape(desc)))
        page += ["</table>", ""]
    page += ["## Declarations {#%s}" % anchor(mod_id, "declarations"), ""]
    for group, items in groups.items():
        for name, es, desc in items:
            page += ["### %s {#%s}" % (name, anchor(mod_id, name)), ""]
            shown = set()
            for e in es:
                if e.head is None:
                    page += [escape(desc), ""]
                    continue
                key = (e.path, e.line)
                if key in shown:
                    continue
                shown.add(key)
                code = e.head.rstrip()
                if not code.endswith(";"):
                    code += ";"
                page += ["```cpp", code]
                if isinstance(e.extra, list) and e.extra:
                    page[-1] = code.rstrip(";").rstrip() + " {"
                    for c, h in e.extra:
                        for l in c:
                            page.append("  // " + l if l else "  //")
                        h = re.sub(r"\)(\s*noexcept)?\s*:\s*\w+[({].*$", r")\1", h, flags=re.S)
                        for l in h.rstrip().split("\n"):
                            page.append("  " + l)
                        if not page[-1].rstrip().endswith((";", "}")):
                            page[-1] += ";"
                    page.append("};")
                page += ["```", ""]
                page += format_comment(e.comment)
                page += ["<small>%s, line %d</small>" % (e.path, e.line), ""]
    os.makedirs(os.path.join(out_dir, "modules"), exist_ok=True)
    with open(os.path.join(out_dir, "modules", mod_id + ".md"), "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")
    return mod_id, title, first_sentence(intro) if intro else "", own


def format_comment(lines):
    """A comment as Markdown: its indented lines (examples) as code, the rest as text."""
    out, code = [], []
    for l in lines + [""]:
        if l.startswith("    ") or (code and l.startswith("  ") and l.strip()):
            code.append(l)
            continue
        if code:
            out += ["", "```cpp"] + [c[4:] if c.startswith("    ") else c.strip() for c in code] + ["```", ""]
            code = []
        out.append(escape(l))
    return out


def main():
    src, out_dir, libs = sys.argv[1], sys.argv[2], sys.argv[3:]
    libs = [l for l in libs if os.path.isdir(os.path.join(src, l))]
    index = Index(src, libs)
    api = os.path.join(src, "docs", "api")
    extra = read_descriptions(os.path.join(api, "descriptions.txt"))
    # representation names that a module's `using namespace` brings along: not listed
    hidden = set()
    with open(os.path.join(api, "hidden.txt"), encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                scope, names_ = line.split(":", 1)
                hidden |= {(scope.strip(), n) for n in names_.split()}
    missing = []
    empty = []  # module pages that list no name (but namespace aliases)
    with open(os.path.join(api, "index.md"), encoding="utf-8") as f:
        main_page = [f.read().rstrip(), ""]
    for lib in libs:
        with open(os.path.join(api, lib + ".md"), encoding="utf-8") as f:
            text = f.read().rstrip()
        page = [text, "", "## Modules", ""]
        main_page.append("- \\subpage %s" % re.search(r"\{#(\w+)\}", text).group(1))
        for h in index.headers:
            if not h.startswith(lib + "/") or re.search(r"/(Internal|detail)(/|\.hpp$)", h):
                continue
            ns = "zelbase" if lib == "zelbase" else module_namespace(lib, h, index)
            if ns is None:
                continue
            mod_id, title, summary, own = write_module(index, lib, h, ns, out_dir, missing, extra, hidden)
            if own == 0:
                empty.append("%s: %s" % (h, title))
            page.append("- \\subpage %s \"%s\": %s" % (mod_id, title, escape(summary)))
        with open(os.path.join(out_dir, lib + ".md"), "w", encoding="utf-8") as f:
            f.write("\n".join(page) + "\n")
    with open(os.path.join(out_dir, "index.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(main_page) + "\n")
    # Names still to describe are listed in undescribed.txt; a public name that is neither
    # described nor listed there fails the build, so the list only shrinks.
    allowed = set()
    listed = os.path.join(api, "undescribed.txt")
    if os.path.exists(listed):
        with open(listed, encoding="utf-8") as f:
            allowed = {l.strip() for l in f if l.strip() and not l.startswith("#")}
    if len(sys.argv) > 1 and os.environ.get("ZEL_DOCS_LIST_UNDESCRIBED"):
        if missing:
            print("\n".join(sorted({n for n, _ in missing})))
    if os.environ.get("ZEL_DOCS_LIST_UNDESCRIBED"):
        unused = sorted(" ".join(k) for k in extra if k not in USED)
        if unused:
            sys.stderr.write("reference: lines of descriptions.txt that describe no name:\n%s\n" % "\n".join(unused))
    new = sorted({"%s: %s" % (where, n) for n, where in missing if n not in allowed})
    # A public module always offers something: a page without names means that the names
    # its header declares or takes in were not recognised.
    if empty:
        sys.stderr.write("reference: module pages that list no names besides namespace aliases (their "
                         "header's declarations or using-declarations were not read):\n%s\n" % "\n".join(empty))
    if new:
        sys.stderr.write("reference: public names without a description (write a comment above "
                         "the declaration, or a line in docs/api/descriptions.txt):\n")
        sys.stderr.write("\n".join(new) + "\n")
    if empty or new:
        sys.exit(1)


if __name__ == "__main__":
    main()
