// Saves a snapshot under the home folder given, loads it back and checks it is the same record, as
// the main application and the widget would: exit 0 when it is.
#include <cstdio>
#include <optional>

#include <VexlaShared/WidgetSnapshot.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: snapshot-consumer HOME\n");
        return 2;
    }
    const std::filesystem::path home(argv[1]);
    const vexla::WidgetSnapshot saved(foundation::Date::fromSecondsAndNanoseconds(1'717'236'000, 0), 81, 3,
                                      1'500'000'000, 494'000'000'000, 128'000'000'000, std::nullopt);
    saved.save(home);
    const std::optional<vexla::WidgetSnapshot> loaded = vexla::WidgetSnapshot::load(home);
    if (!loaded || !(*loaded == saved)) {
        std::fprintf(stderr, "the snapshot did not come back from %s\n",
                     vexla::WidgetSnapshot::file(home).c_str());
        return 1;
    }
    if (loaded->grade() != vexla::HealthGrade::good || loaded->grade().rawValue() != "good") {
        std::fprintf(stderr, "the grade of score 81 is not good\n");
        return 1;
    }
    std::printf("%s\n", vexla::WidgetSnapshot::file(home).c_str());
    return 0;
}
