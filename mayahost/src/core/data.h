// Typed attribute values: matrices, strings, plug-in data; geometry data derives from DataValue elsewhere.
#pragma once
#include "core/object.h"
#include <maya/MFnData.h>
#include <maya/MMatrix.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MTypeId.h>
#include <functional>
#include <memory>
#include <string>

class MPxData;

namespace mh {

class DataValue : public Object {
public:
    virtual std::shared_ptr<DataValue> clone() const = 0;
    // MFnData::Type of the value (kMatrix, kString, kMesh, kPlugin ...).
    virtual MFnData::Type dataType() const = 0;
    // Copy with the value's own transformation applied (geometry read through a world-space plug).
    // Values without geometry return a plain copy.
    virtual std::shared_ptr<DataValue> transformedCopy() const { return clone(); }
};

class MatrixDataValue : public DataValue {
public:
    MMatrix matrix;
    MFn::Type apiType() const override { return MFn::kMatrixData; }
    MFnData::Type dataType() const override { return MFnData::kMatrix; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<MatrixDataValue>(*this); }
};

class StringDataValue : public DataValue {
public:
    MString value;
    MFn::Type apiType() const override { return MFn::kStringData; }
    MFnData::Type dataType() const override { return MFnData::kString; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<StringDataValue>(*this); }
};

class StringArrayDataValue : public DataValue {
public:
    MStringArray value;
    MFn::Type apiType() const override { return MFn::kStringArrayData; }
    MFnData::Type dataType() const override { return MFnData::kStringArray; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<StringArrayDataValue>(*this); }
};

class DoubleArrayDataValue : public DataValue {
public:
    MDoubleArray value;
    MFn::Type apiType() const override { return MFn::kDoubleArrayData; }
    MFnData::Type dataType() const override { return MFnData::kDoubleArray; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<DoubleArrayDataValue>(*this); }
};

class IntArrayDataValue : public DataValue {
public:
    MIntArray value;
    MFn::Type apiType() const override { return MFn::kIntArrayData; }
    MFnData::Type dataType() const override { return MFnData::kIntArray; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<IntArrayDataValue>(*this); }
};

class PointArrayDataValue : public DataValue {
public:
    MPointArray value;
    MFn::Type apiType() const override { return MFn::kPointArrayData; }
    MFnData::Type dataType() const override { return MFnData::kPointArray; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<PointArrayDataValue>(*this); }
};

// A registered plug-in data type.
struct PluginDataType {
    std::string name;
    MTypeId id;
    std::function<void*()> creator; // returns a new MPxData subclass instance
    bool geometry = false;
};

// Holds one MPxData instance; owns it.
class PluginDataValue : public DataValue {
public:
    PluginDataValue(MPxData* data, const PluginDataType* type);
    ~PluginDataValue() override;
    MFn::Type apiType() const override { return MFn::kPluginData; }
    MFnData::Type dataType() const override { return MFnData::kPlugin; }
    // A new instance from the type's creator, filled with MPxData::copy.
    std::shared_ptr<DataValue> clone() const override;

    MPxData* data() const { return data_; }
    const PluginDataType* type() const { return type_; }

private:
    MPxData* data_;
    const PluginDataType* type_;
};

// Creates a plug-in data value of a registered type; null when the id is unknown.
std::shared_ptr<PluginDataValue> createPluginData(const MTypeId& id);

} // namespace mh
