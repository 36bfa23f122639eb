/*
 * Keeps a folder's key file, which holds a header line, plain "value" lines and one "slot" line
 * per user with an iteration count, a hex salt and a hex wrapped database key. read parses the
 * file into two maps, and write or writeTo turn them back into text through a synced temporary
 * file that is renamed over the target. setSlot and unwrap derive a wrapping key with
 * PBKDF2-HMAC-SHA256 from the password and the slot's salt, then run AES key wrap in one direction
 * or the other. update runs read, change and write under an exclusive flock, so concurrent
 * changers take turns. The iteration cost is measured once per process from thread processor time
 * unless a test override is set.
 */
#include "engine/KeyStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/EngineError.h"

namespace fs = std::filesystem;

namespace zuna {

namespace {

// read rejects the file unless its first line equals this text exactly, after a trailing CR is
// dropped.
constexpr const char* kHeader = "zuna-keys 1";
// Each setSlot draws a fresh salt of this size, so two slots with the same password still get
// different wrapping keys.
constexpr int kSaltBytes = 16;
constexpr double kTargetSeconds = 0.15;  // comfortably above the 0.1 s floor
// Zero means no override. The value is atomic so a test can set it while another thread asks for
// the cost.
std::atomic<int> testIterations{0};

// Lowercase, high nibble first, two digits per byte: the byte 0xAB becomes "ab".
std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string r;
    r.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) r += d[c >> 4], r += d[c & 15];
    return r;
}

// Accepts either case. It fails on odd length or on any non-hex digit, and out may then hold a
// partial result. An empty input gives an empty out and true.
bool unhex(const std::string& h, std::string& out) {
    if (h.size() % 2) return false;
    out.clear();
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < h.size(); i += 2) {
        int a = nib(h[i]), b = nib(h[i + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
    }
    return true;
}

// Produces exactly kKeyBytes bytes. The stack buffer is cleansed once it has been copied into the
// returned string, and any OpenSSL failure becomes an EngineError.
std::string derive(const std::string& password, const std::string& salt, int iterations) {
    unsigned char out[KeyStore::kKeyBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), sizeof out, out) != 1)
        throw EngineError("The key of a password cannot be derived");
    std::string k(reinterpret_cast<char*>(out), sizeof out);
    OPENSSL_cleanse(out, sizeof out);
    return k;
}

// AES-256 key wrap (RFC 3394): 32 bytes in, 40 out; unwrapping checks the integrity value, so a
// wrong password is told apart from the right one.
std::optional<std::string> wrapCipher(const std::string& kek, const std::string& in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) throw EngineError("Out of memory while wrapping a key");
    // OpenSSL refuses the wrap ciphers through the EVP interface unless this flag is set.
    EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // Wrapping adds 8 bytes, so 16 extra leaves room for both directions, and the size is trimmed
    // below.
    std::string out(in.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(kek.data());
    // The && chain stops at the first failing call. A failed integrity check on unwrap shows up
    // here as a false result, not as an exception.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_wrap(), nullptr, k, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                               reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    // Keeps only what was produced: 32 bytes wrap to 40, and 40 unwrap to 32.
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Each entry is one line of the file, so a CR or LF would split it when the file is read back.
bool cleanName(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

}  // namespace

// If the generator fails, this throws instead of returning a key of zeros.
std::string NewDatabaseKey() {
    std::string k(KeyStore::kKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(k.data()), KeyStore::kKeyBytes) != 1)
        throw EngineError("The system's random generator gave no key");
    return k;
}

// 32 key bytes give x' followed by 64 lowercase hex digits and a closing quote.
std::string RawKeyLiteral(const std::string& key) { return "x'" + hex(key) + "'"; }

// A nonzero test override wins. Otherwise the function-local static below is measured on the first
// call only and reused after that.
int KeyStore::standardIterations() {
    if (int t = testIterations.load()) return t;
    // Processor time, not wall time: a busy machine must not make the slots cheaper.
    static const int measured = [] {
        const int probe = 100000;
        const double t0 = cpuSeconds();
        derive("calibration", std::string(kSaltBytes, 'x'), probe);
        // The 1e-6 floor keeps a clock that shows no progress from dividing by zero.
        const double spent = std::max(cpuSeconds() - t0, 1e-6);
        // The cost is scaled to the target time. If 100000 probe rounds took 0.05 s, wanted =
        // 100000 * 0.15 / 0.05 = 300000, which is raised to kMinIterations. If they took 0.01 s,
        // wanted is 1.5 million.
        const double wanted = probe * kTargetSeconds / spent;
        return static_cast<int>(std::clamp(wanted, static_cast<double>(kMinIterations), 50e6));
    }();
    return measured;
}

// Setting 0 brings back the measured cost.
void KeyStore::setIterationsForTests(int iterations) { testIterations = iterations; }

std::string KeyStore::pathIn(const std::string& folder) { return (fs::path(folder) / kFileName).string(); }

// An error while checking counts as no file.
bool KeyStore::existsIn(const std::string& folder) {
    std::error_code ec;
    return fs::exists(pathIn(folder), ec);
}

// A missing file gives an empty store, but an existing file with no lines at all throws. Blank
// lines and lines starting with '#' after the header are skipped. A name that repeats keeps its
// last line.
KeyStore KeyStore::read(const std::string& folder) {
    KeyStore s(folder);
    const std::string path = pathIn(folder);
    std::error_code ec;
    if (!fs::exists(path, ec)) return s;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EngineError("The key file " + path + " cannot be read");
    std::string line;
    int lineNo = 0;
    auto damaged = [&] { return EngineError("The key file " + path + " is damaged (line " + std::to_string(lineNo) + ")"); };
    while (std::getline(in, line)) {
        ++lineNo;
        // Accepts files saved with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != kHeader) throw damaged();
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "value") {
            std::string name, rest;
            ls >> name;
            std::getline(ls, rest);
            if (name.empty()) throw damaged();
            // rest starts with the separator blank, so "value country X" stores "X". Any further
            // blanks belong to the value.
            s.values_[name] = rest.empty() ? rest : rest.substr(1);
        } else if (kind == "slot") {
            Slot slot;
            std::string salt, wrapped, user;
            ls >> slot.iterations >> salt >> wrapped;
            // The user name is the rest of the line, so it may contain blanks. A size under 2
            // means no name followed the separator.
            std::getline(ls, user);
            // A failed extraction before the end of the line, such as a non-numeric count, is
            // damage. A line that merely runs out is left to the checks below.
            if (!ls.eof() && ls.fail()) throw damaged();
            if (user.size() < 2 || slot.iterations < 1 || !unhex(salt, slot.salt) || !unhex(wrapped, slot.wrapped) ||
                slot.wrapped.size() != kKeyBytes + 8)
                throw damaged();
            s.slots_[user.substr(1)] = slot;
        } else {
            throw damaged();
        }
    }
    if (lineNo == 0) throw EngineError("The key file " + path + " is empty");
    return s;
}

// The lock lives on a separate file, so it does not touch zuna.keys, which rename replaces.
// Closing the descriptor releases the lock on both the normal path and the error path. Nothing is
// written when change throws.
void KeyStore::update(const std::string& folder, const std::function<void(KeyStore&)>& change) {
    // The lock file lives with the tables' lock files, which no backup carries.
    std::error_code ec;
    // A failure here is ignored; the open below reports it.
    fs::create_directories(fs::path(folder) / "locks", ec);
    const std::string lockPath = (fs::path(folder) / "locks" / "zuna.keys.lck").string();
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw EngineError("The key file of " + folder + " cannot be locked: " + std::strerror(errno));
    ::flock(fd, LOCK_EX);
    try {
        KeyStore s = read(folder);
        change(s);
        s.write();
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// Values are written first and slots second, each in the sorted key order of the maps. The text is
// built fully in memory before the file is touched.
void KeyStore::writeTo(const std::string& path) const {
    std::ostringstream o;
    o << kHeader << "\n";
    o << "# The database key, wrapped once per user under a key derived from the user's password\n";
    o << "# (PBKDF2-HMAC-SHA256, AES key wrap). Plain values are shown by the login dialog.\n";
    for (const auto& [name, v] : values_) o << "value " << name << " " << v << "\n";
    for (const auto& [user, slot] : slots_)
        o << "slot " << slot.iterations << " " << hex(slot.salt) << " " << hex(slot.wrapped) << " " << user << "\n";
    const std::string text = o.str();

    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EngineError("The key file " + path + " cannot be written: " + std::strerror(errno));
    ::fchmod(fd, 0600);
    size_t done = 0;
    // write may store fewer bytes than asked for, so the loop resumes at done until all the text
    // is written.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            throw EngineError("The key file " + path + " cannot be written: " + why);
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave zuna.keys naming an empty
    // or partial file. The temporary file is removed on each failure path.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw EngineError("The key file " + path + " cannot be written: " + std::strerror(errno));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EngineError("The key file " + path + " cannot be replaced: " + std::strerror(errno));
    }
    // The rename lands with the folder's entry.
    int dir = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void KeyStore::write() const { writeTo(pathIn(folder_)); }

// Names come back in sorted order from the map.
std::vector<std::string> KeyStore::users() const {
    std::vector<std::string> r;
    for (const auto& [u, s] : slots_) r.push_back(u);
    return r;
}

// A missing slot returns nothing without paying for the derivation. A wrong password fails the
// wrap's integrity check, which also gives nothing.
std::optional<std::string> KeyStore::unwrap(const std::string& user, const std::string& password) const {
    auto it = slots_.find(user);
    if (it == slots_.end()) return std::nullopt;
    const Slot& s = it->second;
    std::string kek = derive(password, s.salt, s.iterations);
    auto key = wrapCipher(kek, s.wrapped, false);
    OPENSSL_cleanse(kek.data(), kek.size());
    if (!key || key->size() != kKeyBytes) return std::nullopt;
    return key;
}

// The slot takes the current standard cost and a fresh salt, and replaces any slot the user had
// before.
void KeyStore::setSlot(const std::string& user, const std::string& password, const std::string& key) {
    if (user.empty() || !cleanName(user)) throw EngineError("A user name for a key slot must be one line");
    if (key.size() != kKeyBytes) throw EngineError("Only a database key of 32 bytes is kept in key slots");
    Slot s;
    s.iterations = standardIterations();
    s.salt.resize(kSaltBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(s.salt.data()), kSaltBytes) != 1)
        throw EngineError("The system's random generator gave no salt");
    std::string kek = derive(password, s.salt, s.iterations);
    auto wrapped = wrapCipher(kek, key, true);
    OPENSSL_cleanse(kek.data(), kek.size());
    if (!wrapped) throw EngineError("The database key cannot be wrapped");
    s.wrapped = *wrapped;
    slots_[user] = s;
}

// A missing name and a stored empty value both return an empty string.
std::string KeyStore::value(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
}

// The name may not hold a blank because read splits the name off at the first blank. The value may
// hold blanks but no line breaks.
void KeyStore::setValue(const std::string& name, const std::string& v) {
    if (!cleanName(v) || name.find_first_of(" \r\n") != std::string::npos)
        throw EngineError("A plain value of the key file must be one line");
    values_[name] = v;
}

}  // namespace zuna
