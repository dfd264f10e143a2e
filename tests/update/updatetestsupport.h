#pragma once
// What the updater's test programs share: the fixture answers' folder, the service route they are
// served on, and an argv built from a list.

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace updatetest {

const char* const kServicePath = "/update-product-info/update.php";

// tests/fixtures/update/ in the source tree (TOVARO_SOURCE_DIR), with a trailing "/".
inline std::string FixtureDir()
{
    return qEnvironmentVariable("TOVARO_SOURCE_DIR").toStdString() + "/tests/fixtures/update/";
}

// argv for InitUpdate: "update" followed by the list; the strings live as long as the object.
struct Argv {
    explicit Argv(const QStringList& args)
    {
        data.reserve(args.size() + 1);
        data.push_back("update");
        for (const QString& a : args) data.push_back(a.toLocal8Bit());
        for (QByteArray& d : data) pointers.push_back(d.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<QByteArray> data;
    std::vector<char*> pointers;
};

}  // namespace updatetest
