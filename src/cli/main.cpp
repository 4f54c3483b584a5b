// varn-cli: the simulator's catalogue and sets from a terminal.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "catalogue/catalogue_reader.h"
#include "text/cp932.h"

namespace {

int summary(const std::string& path)
{
    auto catalogue = std::make_unique<varn::GameCatalogue>();
    catalogue->resetAll();
    varn::CatalogueLoadResult result = varn::loadCatalogueFile(path, *catalogue);
    if (!result.opened) {
        std::fprintf(stderr, "varn-cli: cannot read catalogue %s: %s\n", path.c_str(), result.error.c_str());
        return 1;
    }
    const char* partNames[] = {"頭", "胴", "腕", "腰", "脚"};
    std::printf("catalogue %s\n", path.c_str());
    for (int p = 0; p < varn::PartCount; ++p)
        std::printf("  %s: %d pieces\n", partNames[p], catalogue->master[static_cast<size_t>(p)].count - 1);
    std::printf("skill systems:\n");
    for (int s = 0; s < varn::SkillNameCount; ++s)
        std::printf("  %2d %s\n", s, varn::text::toUtf8(catalogue->skillNames[static_cast<size_t>(s)]).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path = varn::CatalogueFileName;
    if (argc >= 3 && std::strcmp(argv[1], "--catalogue") == 0)
        path = argv[2];
    return summary(path);
}
