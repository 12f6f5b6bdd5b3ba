/*
 * Decides whether an identified device is among the models asked for, and words the refusal when
 * it is not. Each model text is first classed as a signature or a name and then compared with that
 * one property of the device. An empty list matches no device.
 */
#include "operations/expectedmodel.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t SignatureDigits = 6;

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed: std::tolower is undefined for a negative char.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSignatureText(const std::string& text) {
  return text.size() == SignatureDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

bool Matches(const PLC& device, const std::string& model) {
  // A device name made of six hexadecimal digits would be compared as a signature only, never as a
  // name.
  if (IsSignatureText(model)) return EqualIgnoringCase(model, device.Sig.ToHex());
  return EqualIgnoringCase(model, device.DeviceName);
}

}  // namespace

bool IsExpectedModel(const PLC& device, const std::vector<std::string>& expected) {
  return std::any_of(expected.begin(), expected.end(),
                     [&](const std::string& model) { return Matches(device, model); });
}

std::string UnexpectedModelText(const PLC& device, const std::vector<std::string>& expected) {
  std::string list;
  for (const std::string& model : expected) list += (list.empty() ? "" : ", ") + model;
  const std::string name = device.DeviceName.empty() ? "The device" : device.DeviceName;
  return name + " (signature " + device.Sig.ToHex() + ") is not the expected model" +
         (expected.size() > 1 ? "s: " : ": ") + list + "; nothing was written.";
}
