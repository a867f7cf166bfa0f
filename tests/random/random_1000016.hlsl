cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = d; c ^= t; }
  [branch] if ((u ^ v) < uniforms[uniforms[2].z & 3].w) {
    [branch] if (int((uniforms[1].z ^ id)) < int(a)) { array[(a + uniforms[3].z) & 3] = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = uint(min(int(a), int(3323874295u))); d = t; }
    b = c;
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      a = ((a << (5u & 31)) ^ 1986914376u);
    } }
  } else {
    [branch] if (int(d) >= int((c & 4261068841u))) {
      b ^= min(raw.Load((d & 63) * 4), (b / (b | 1)));
    } else {
      d = (reversebits(b));
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c += b;
      [branch] if (int(max(uniforms[0].z, 2424816778u)) < int((u >> (uniforms[0].z & 31)))) {
        { precise uint t = c; b += t; }
        c += v;
      } else {
        { precise uint t = b; b = t; }
        array[(countbits(a)) & 3] = uint(int((firstbithigh(d))) >> (a & 31));
        array[a & 3] = u;
        b = ((a + 800557920u) / (uint(max(int(u), int(b))) | 1));
      }
    } }
    { uint t = a; a = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(min(uniforms[2].z, v)) >= int(uint(int(v) >> (u & 31)))) {
        { precise uint t = d; b += t; }
        a ^= uint(min(int((-d)), int((i0 << (c & 31)))));
      } else {
        a += u;
        [branch] if ((i0 << (i0 & 31)) >= (uniforms[3].z << (3u & 31))) { break; }
        { precise uint t = (uint(min(float(int(d)), (float(id & 0xFFFF) * 0.25))) + (d ^ a)); b = t; }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b ^= (int(source[a % 42].z) < int((b >> (d & 31))) ? max(b, d) : (i1 + a));
        d = (reversebits(uint(max(int(c), int(i0)))));
        b = uint(max(int((a | b)), int(v)));
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = b; b = d; d = t; }
        [branch] if (((uniforms[uniforms[0].z & 3].w ^ (i0 ^ 4294967295u)) & 1) == 0) { break; }
      } }
    } }
  }
  array[array[uniforms[1].z & 3] & 3] = array[typed[b & 63] & 3];
  { precise uint t = ((id & 7) < 4 ? b : (int(id) >= int(id) ? id : v)); c += t; }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (uint(int(d) >> (c & 31)) >= (i0 % (c | 2))) {
      [branch] if (((c >= d ? b : id) & 3) != ((firstbitlow(id)) & 3)) { b ^= uint(min(int(array[id & 3]), int(255u))); break; }
      c += c;
      [branch] if (uint(int(c) >> (id & 31)) >= ((id & 3) != (b & 3) ? i0 : i0)) { break; }
      [branch] if (int((~c)) >= int(source[a % 42].z)) {
        c = (c - uint(max(int(c), int(b))));
        array[id & 3] = ((raw.Load((c & 63) * 4) & 3) != (array[b & 3] & 3) ? (d / (a | 1)) : (-b));
      }
    } else {
      a ^= d;
      u ^= (min(v, 719779121u) ^ 3643355614u);
      [branch] if ((v - u) < (uniforms[2].z / (7u | 1))) { break; }
    }
  } }
  [branch] if ((v >= uniforms[0].z ? u : u) >= (firstbitlow(v))) { c = (int((u << (a & 31))) >= int(uniforms[0].z) ? d : b); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
