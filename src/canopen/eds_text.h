#pragma once
// What the EDS writer and its two section writers (device profile and
// manufacturer objects) share: the line builder (CR LF lines, the object block
// and the record header in the one form every section uses), the names of
// object and sub-index sections, and the section writers' entry points.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ntb/model/device_model.h"

namespace ntb::eds {

// The fixed lines of an object block besides its name and default value.
struct BlockFields {
  std::string_view objectType;
  std::string_view dataType;
  std::string_view access;
  std::string_view pdoMapping;
};

class EdsText {
 public:
  void Line(std::string_view text) {
    out_.append(text);
    out_.append("\r\n");
  }
  void Empty() { out_.append("\r\n"); }
  void Key(std::string_view key, std::string_view value) {
    out_.append(key);
    out_.push_back('=');
    Line(value);
  }
  void Section(std::string_view name) {
    out_.push_back('[');
    out_.append(name);
    Line("]");
  }

  // "[name]", ParameterName, ObjectType, DataType, AccessType, the DefaultValue
  // line (left out when there is no default), PDOMapping and an empty line.
  void Block(std::string_view name, std::string_view parameterName, const BlockFields& fields,
             std::optional<std::string_view> defaultValue) {
    Section(name);
    Key("ParameterName", parameterName);
    Key("ObjectType", fields.objectType);
    Key("DataType", fields.dataType);
    Key("AccessType", fields.access);
    if (defaultValue) Key("DefaultValue", *defaultValue);
    Key("PDOMapping", fields.pdoMapping);
    Empty();
  }

  // "[name]", SubNumber, ParameterName, ObjectType and an empty line.
  void RecordHeader(std::string_view name, int subNumber, std::string_view parameterName,
                    std::string_view objectType) {
    Section(name);
    Key("SubNumber", std::to_string(subNumber));
    Key("ParameterName", parameterName);
    Key("ObjectType", objectType);
    Empty();
  }

  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Object index as four upper-case hexadecimal digits ("6000", "140A").
std::string ObjectName(std::uint16_t index);
// "6000sub" + Hex(subIndex).
std::string SubName(std::uint16_t index, unsigned subIndex);

// Section writers of the device profile and the manufacturer objects.
// The device profile objects that the file describes, in list and file order.
std::vector<std::uint16_t> DeviceProfileObjectList(const DeviceModel& model);
// `strict`: every object under its CiA 401 name, so that no two share one.
void WriteDeviceProfileObjects(EdsText& out, const DeviceModel& model, bool online, bool strict = false);
// `strict`: the object count in decimal, as CiA 306 has it.
void WriteManufacturerObjects(EdsText& out, const DeviceModel& model, bool strict = false);

}  // namespace ntb::eds
