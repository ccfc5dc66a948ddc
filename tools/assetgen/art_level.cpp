#include "assets.h"
namespace art {
bool MakeLevel(const std::string&, std::vector<Swatch>&) {
    return true;
}
} // namespace art
