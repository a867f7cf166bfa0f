cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (a & 7) {
  case 6: {
    c += (int(d) < int(array[d & 3]) ? (b / (3552092047u | 1)) : (d * u));
    [branch] if ((id & 7) < 2) {
      d = c;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u += (uint(min(int(i0), int(i0))) * (firstbitlow(u)));
        a = ((b << (369114125u & 31)) | 2944278556u);
        array[((id & 7) < 6 ? uniforms[2].z : id) & 3] = id;
        { uint old; InterlockedMin(slots[id], uint(min(int(a), int(3529436529u))), old); a ^= old; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = u;
        v ^= i0;
        { uint t = a; a = b; b = t; }
      } }
      array[(firstbitlow(d)) & 3] = uint(int((~a)) >> ((d >= a ? b : b) & 31));
    } else {
      a += d;
    }
    break;
  }
  case 0: {
    d ^= max(uint(max(int(d), int(a))), 2039399112u);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a += ((d < a ? a : b) * 846287803u);
      [branch] if (((i0 ^ (b << (3522940787u & 31))) & 1) == 0) {
        { precise uint t = (uint(int(b) >> (a & 31)) & 2651596147u); b += t; }
        [branch] if (((c ^ a) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= ((c * c) + id);
      }
    } }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (b >= (id << (152520381u & 31))) { { precise uint t = ((id + b) * c); c += t; } continue; }
      c ^= ((b % (d | 2)) * uniforms[3].z);
      u = u;
    } }
    [branch] if (((id & 7) < 5 ? a : d) < (d ^ a)) {
      { precise uint t = b; b = t; }
      v = (min(u, 65535u) | 65u);
      c = ((uniforms[2].z + c) / ((a >> (c & 31)) | 1));
      [branch] if ((((firstbithigh(id)) ^ id) & 1) == 0) {
        { uint old; InterlockedAdd(slots[id], (d + id), old); b ^= old; }
      }
    } else {
      u += uniforms[(u << (u & 31)) & 3].w;
      [branch] if (((d + c) & 3) != ((u % (id | 2)) & 3)) {
        a = u;
        { precise uint t = array[b & 3]; c += t; }
        { precise uint t = (((b & 3) != (v & 3) ? d : id) & 851074906u); d += t; }
      } else {
        d ^= b;
        [branch] if ((u / (u | 1)) >= uint(int(v) >> (2131394761u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = min(array[b & 3], 408648411u); a = t; }
      }
    }
    break;
  }
  case 2: {
    [forcecase] switch ((firstbitlow(d)) & 7) {
    case 4: {
      a ^= (-c);
      a += u;
      break;
    }
    case 0: {
      d += (uint(int(a) >> (b & 31)) << (uniforms[0].z & 31));
      { precise uint t = max((c * b), 2268413293u); d ^= t; }
      break;
    }
    case 6: {
      d = ((id & id) + 65u);
      break;
    }
    }
    break;
  }
  }
  a = c;
  [branch] if (((id & 7) < 1 ? id : id) < id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint old; InterlockedOr(slots[id], (uint(abs(int(d)))), old); a ^= old; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
