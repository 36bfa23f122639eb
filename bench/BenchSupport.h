// What the benchmark programs share: employee numbers for generated companies, the peak memory
// of the process, the application object that fonts and painting need, a scratch folder, and a
// database opened and logged into as the program does at start.
#pragma once

#include <QGuiApplication>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Session.h"
#include "data/ZunaData.h"
#include "engine/Database.h"

namespace zuna::bench {

// Four characters in base 36, "0000" to "ZZZZ": 1,679,616 distinct numbers.
inline std::string empno(int i) {
    static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {digits[(i / 46656) % 36], digits[(i / 1296) % 36], digits[(i / 36) % 36], digits[i % 36]};
}

// The most memory the process has held so far, in MB.
inline double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The application object, made once, painting off screen unless a platform is named. It lives
// until the process ends: destroyed among the exit handlers it would outlive parts of Qt it needs.
inline void ensureApp() {
    static QGuiApplication* app = nullptr;
    if (app) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zuna-bench";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
}

// A folder under the temporary directory: emptied when made, removed with its contents after.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The data module of a database, opened and logged into as the program does at start.
inline std::unique_ptr<TdmPayroll> openLoggedIn(const std::string& folder, const std::string& user,
                                                const std::string& password) {
    auto dm = std::make_unique<TdmPayroll>(Database::openAs(folder, user, password));
    LoginActivate(*dm);
    if (!LoginUser(*dm, user, password)) throw std::runtime_error("login refused");
    ActivateMain(*dm);
    return dm;
}

}  // namespace zuna::bench
