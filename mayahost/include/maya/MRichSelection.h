#ifndef MAYAHOST_MRICHSELECTION_H
#define MAYAHOST_MRICHSELECTION_H
#include <maya/MMatrix.h>
#include <maya/MSelectionList.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>

// A selection with soft-selection weights and its symmetric counterpart (MGlobal::getRichSelection).
// With soft selection on, a selected mesh component becomes a vertex component with weights (the selected vertices
// 1, the vertices within the falloff distance less); with symmetry on, getSymmetry holds the mirrored selection.
class MRichSelection {
public:
    MRichSelection() = default;
    MRichSelection(const MRichSelection&) = default;
    MRichSelection& operator=(const MRichSelection&) = default;
    virtual ~MRichSelection() = default;

    void clear();
    MStatus getSelection(MSelectionList& selection) const;
    MStatus getSymmetry(MSelectionList& symmetry) const;
    MStatus setSelection(const MSelectionList& selection);
    // The reflection that maps the selection onto its symmetric side (identity when symmetry is off).
    MStatus getSymmetryMatrix(MMatrix& sm, MSpace::Space& space) const;

#ifdef MAYAHOST_INTERNAL
    // Host side.
    MSelectionList& selectionRef() { return selection_; }
    MSelectionList& symmetryRef() { return symmetry_; }
    void setSymmetryMatrix(const MMatrix& m) { symmetryMatrix_ = m; }
#endif

private:
    MSelectionList selection_;
    MSelectionList symmetry_;
    MMatrix symmetryMatrix_;
};

#endif
