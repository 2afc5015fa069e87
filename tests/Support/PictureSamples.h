#pragma once

// Pictures made by hand for the tests of the host's picture checks.

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// A PDF of the objects given (numbered from 1, the first the catalogue) with a correct xref table.
inline std::string pdfOf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace testing_support
