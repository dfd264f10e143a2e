#pragma once
// A temporary folder of a test's own, removed with everything in it when the object goes.

#include <string>

namespace testsupport {

class Sandbox {
public:
    // Creates $TMPDIR/tovaro-<tag>-XXXXXX (TMPDIR unset or empty: /tmp). Ok() is false when the
    // folder could not be made; Path() is then "".
    explicit Sandbox(const std::string& tag = "test");
    ~Sandbox();

    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // The path of name inside the folder.
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    // The same as a pair of calls, for code that keeps the folder in a string of its own.
    static std::string Make(const std::string& tag);
    static void Remove(const std::string& folder);

private:
    std::string m_path;
};

}  // namespace testsupport
