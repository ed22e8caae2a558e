#pragma once

#include <QString>

// A test program that links this gets allocation functions of its own, which can be made to fail
// for one size. A path's conversion to UTF-8 for the engine is the model's own code, so a
// failure there starts inside the window's code, not inside Qt.
namespace kovrin::testing {

// A path whose conversion to UTF-8 runs out of memory once armed: a byte string of its length
// asks for one byte more, for the terminating zero.
class FailingPath {
public:
    const QString path =
        QStringLiteral("/data/") + QString(3000, QLatin1Char('a')) + QStringLiteral("/メモ.txt");

    FailingPath() = default;
    ~FailingPath();
    FailingPath(const FailingPath&) = delete;
    FailingPath& operator=(const FailingPath&) = delete;

    void Arm() const;
};

// False under a tool that puts its own allocation functions in place of the test's (valgrind).
bool AllocationFailuresTakeEffect();

}  // namespace kovrin::testing
