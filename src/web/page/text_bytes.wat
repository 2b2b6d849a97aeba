;; The page's text of bytes read back, for text_bytes.js: the text's
;; characters as bytes from address 0, the bytes they carry written from
;; Out up to End (the last pair's bits may write one byte past it). Every 13
;; bits, the lowest first, are two characters of the 91 (the printable ASCII
;; characters, the blank among them, but the quote, the backslash, "<" and
;; "@"): the value's remainder by 91, then its quotient; a character's value
;; is its code less 32 and the four codes left out below it. text_bytes.js carries this module as
;; wasm-as assembles it:
;;   wasm-as src/web/page/text_bytes.wat -o - | base64 -w0
(module
  (memory (export "memory") 2)
  (func (export "decode") (param $out i32) (param $end i32)
    (local $in i32) (local $held i32) (local $bits i32) (local $low i32) (local $high i32)
    (block $done
      (loop $pair
        (br_if $done (i32.ge_u (local.get $out) (local.get $end)))
        (local.set $low (i32.load8_u (local.get $in)))
        (local.set $high (i32.load8_u offset=1 (local.get $in)))
        (local.set $held
          (i32.or (local.get $held)
            (i32.shl
              (i32.add
                (i32.sub (i32.sub (i32.sub (i32.sub (i32.sub (local.get $low) (i32.const 32))
                  (i32.gt_u (local.get $low) (i32.const 39))) (i32.gt_u (local.get $low) (i32.const 60)))
                  (i32.gt_u (local.get $low) (i32.const 64))) (i32.gt_u (local.get $low) (i32.const 92)))
                (i32.mul (i32.const 91)
                  (i32.sub (i32.sub (i32.sub (i32.sub (i32.sub (local.get $high) (i32.const 32))
                    (i32.gt_u (local.get $high) (i32.const 39))) (i32.gt_u (local.get $high) (i32.const 60)))
                    (i32.gt_u (local.get $high) (i32.const 64))) (i32.gt_u (local.get $high) (i32.const 92)))))
              (local.get $bits))))
        (local.set $in (i32.add (local.get $in) (i32.const 2)))
        (i32.store8 (local.get $out) (local.get $held))
        (local.set $out (i32.add (local.get $out) (i32.const 1)))
        (local.set $held (i32.shr_u (local.get $held) (i32.const 8)))
        (local.set $bits (i32.add (local.get $bits) (i32.const 5)))
        (if (i32.ge_u (local.get $bits) (i32.const 8))
          (then
            (i32.store8 (local.get $out) (local.get $held))
            (local.set $out (i32.add (local.get $out) (i32.const 1)))
            (local.set $held (i32.shr_u (local.get $held) (i32.const 8)))
            (local.set $bits (i32.sub (local.get $bits) (i32.const 8)))))
        (br $pair)))))
