#ifndef SORBENTINE_MIDDLEELIDEDCOMBO_H
#define SORBENTINE_MIDDLEELIDEDCOMBO_H

class QComboBox;

// A combo box listing file paths shows the current one cut in the middle when it is too long
// for the box ("/data/sam…/cu_9100_0001.tif"), so that both the folder's start and the file
// name stay readable; its list does the same and the box's tool tip gives the whole path.
void elideInTheMiddle(QComboBox *combo);

#endif
