#include "messages.h"

namespace netsh {

problem netlink_failure(const std::string &what, const problem &error) {
    if (error.kind == problem_kind::denied) {
        return {elevation_required};
    }
    return {what + ": " + error.message + "."};
}

} // namespace netsh
