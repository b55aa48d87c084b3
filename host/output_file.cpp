/*
 * Writes go to a temporary file that open_output creates and commit_output renames over the real
 * path, so the old contents stay until the new ones are complete. Each successful open is to be
 * followed by one commit or one abandon, which closes the stream.
 */
#include "host/output_file.h"

#include <string.h>
#include <unistd.h>

#include <cerrno>

namespace {
std::string failure(const std::string& what, int error) { return what + ": " + strerror(error); }
}  // namespace

std::string open_output(const std::string& path, OutputFile* out) {
    out->path = path;
    // Beside the path, so that the rename stays within one file system;
    // the process number keeps two runs at once apart.
    out->temporary = path + "." + std::to_string(getpid()) + ".partial";
    out->file = fopen(out->temporary.c_str(), "wb");
    if (out->file == nullptr) return failure(path, errno);
    return "";
}

std::string commit_output(OutputFile* out) {
    errno = 0;
    int error = 0;
    // An earlier failed write shows only in ferror and leaves errno at 0 here, hence the fallback
    // to EIO.
    if (fflush(out->file) != 0 || ferror(out->file)) error = errno != 0 ? errno : EIO;
    // Closes even after a failed flush, but keeps the first error.
    if (fclose(out->file) != 0 && error == 0) error = errno;
    out->file = nullptr;
    if (error == 0 && rename(out->temporary.c_str(), out->path.c_str()) != 0) error = errno;
    if (error != 0) {
        remove(out->temporary.c_str());
        return failure(out->path, error);
    }
    return "";
}

void abandon_output(OutputFile* out) {
    if (out->file != nullptr) fclose(out->file);
    out->file = nullptr;
    remove(out->temporary.c_str());
}

std::string finish_standard_output() {
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout)) {
        return failure("writing to standard output", errno != 0 ? errno : EIO);
    }
    return "";
}
