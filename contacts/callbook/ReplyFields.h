#pragma once
// Text fields of the callbook reply records. A field is a null QString until its element was read
// with non-empty text; the reader hands each setter the element's text.

#include "foundation/XMLModelObject.h"

#include <QString>

#define ZM_REPLY_ACCESSORS(name, setter)              \
  const QString& name() const { return name##_; }    \
  void setter(const QString& value) { name##_ = value; }

#define ZM_REPLY_MEMBER(name, setter) QString name##_;

// Builder step for an element that fills the field of the same name (Self names the record class).
#define ZM_REPLY_ELEMENT(name, setter) .element(QStringLiteral(#name), QStringLiteral(#setter), &Self::setter)
