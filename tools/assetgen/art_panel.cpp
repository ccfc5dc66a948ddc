#include "assets.h"
namespace art {
bool MakePanel(Typesetter&, const std::string&) {
    return true;
}
} // namespace art
