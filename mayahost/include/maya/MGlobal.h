/*
 * Static, application-wide calls with no instance state: the run mode and versions, the active
 * selection and hilite lists, messages, and running script commands. Selection changes take a
 * ListAdjustment that says how the given items combine with the current list. Each script call
 * exists for both the command language and Python. Overloads return the result as an int, double,
 * string or an array of these, and the StringResult forms return the string itself, reporting
 * success only through ReturnStatus. The OnIdle forms take no undo flag and no result.
 */
#ifndef MAYAHOST_MGLOBAL_H
#define MAYAHOST_MGLOBAL_H
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

// Forward-declared, since it is only passed by reference to the rich selection calls.
class MRichSelection;

// Application-wide functions: selection, messages, script execution.
class MGlobal {
public:
    enum MSelectionMode {
        kSelectObjectMode,
        kSelectComponentMode,
        kSelectRootMode,
        kSelectLeafMode,
        kSelectTemplateMode
    };
    // How a selection call combines its items with the current list; kAddToList is the default for
    // selectByName and select, while setActiveSelectionList defaults to kReplaceList.
    enum ListAdjustment { kReplaceList, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };
    enum MMayaState { kInteractive, kBatch, kLibraryApp, kBaseUIMode };

    static MMayaState mayaState(MStatus* ReturnStatus = nullptr);
    static MString mayaVersion();
    static int apiVersion();

    // Selection.
    static MStatus getActiveSelectionList(MSelectionList& dest, bool orderedSelectionIfAvailable = false);
    static MStatus setActiveSelectionList(const MSelectionList& src, ListAdjustment listAdjustment = kReplaceList);
    static MStatus getSelectionListByName(const MString& name, MSelectionList& list);
    static MStatus selectByName(const MString& name, ListAdjustment listAdjustment = kAddToList);
    static MStatus select(const MObject& object, ListAdjustment listAdjustment = kAddToList);
    // Selects components of the given DAG path, with the component object naming which ones.
    static MStatus select(const MDagPath& object, const MObject& component, ListAdjustment listAdjustment = kAddToList);
    static MStatus clearSelectionList();
    static MStatus getHiliteList(MSelectionList& list);
    static MStatus setHiliteList(const MSelectionList& list);
    static MStatus getRichSelection(MRichSelection& dest, bool defaultToActiveSelection = true);
    static MStatus setRichSelection(const MRichSelection& src);

    // Messages, printed to standard output: "// Error: text //", "// Warning: text //", text.
    static void displayInfo(const MString& theMessage);
    static void displayWarning(const MString& theWarning);
    static void displayError(const MString& theError);

    // Script execution.
    static MStatus executeCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
    // Each typed overload writes the command's result into result; displayEnabled and undoEnabled
    // stay off unless asked for.
    static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                  bool undoEnabled = false);
    // Pass ReturnStatus to learn whether the command succeeded, since the return value is only the
    // result string.
    static MString executeCommandStringResult(const MString& command, bool displayEnabled = false,
                                              bool undoEnabled = false, MStatus* ReturnStatus = nullptr);
    static MStatus executeCommandOnIdle(const MString& command, bool displayEnabled = false);
    // Python counterparts of the executeCommand overloads, with the same result types and default
    // flags.
    static MStatus executePythonCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, int& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, double& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, MString& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MStatus executePythonCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                        bool undoEnabled = false);
    static MString executePythonCommandStringResult(const MString& command, bool displayEnabled = false,
                                                    bool undoEnabled = false, MStatus* ReturnStatus = nullptr);
    static MStatus executePythonCommandOnIdle(const MString& command, bool displayEnabled = false);
    static MStatus sourceFile(const MString& fileName);
};

#endif
