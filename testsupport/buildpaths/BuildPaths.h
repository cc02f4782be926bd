#pragma once

#include <QString>

// The folders of the build that the running executable belongs to, found at run time: the build
// folder is the nearest folder above the executable that holds CMakeCache.txt, the source folder
// is named in its file "zelkon-source-dir". For tests, fixtures and benchmarks, never programs.
// A folder that cannot be found gives an empty path after one line on stderr naming what was
// looked for, so the caller fails on a missing file instead of crashing.
namespace BuildPaths {

QString buildRoot();
QString sourceRoot();

// <root>/<relative>, or empty when the root is not found.
QString built(const QString &relative);
QString source(const QString &relative);

// A test's own data: the file <name> in the data/ folder beside the test's sources (the test
// executable's folder below the build root names the source folder below the source root).
QString testData(const QString &name);

// The folders as seen from the executable at <path> (the above use the running one).
QString buildRootOf(const QString &executable);
QString sourceRootOf(const QString &buildRoot);

} // namespace BuildPaths
