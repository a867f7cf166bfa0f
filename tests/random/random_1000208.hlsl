cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((uniforms[2].z & uniforms[1].z) & 7) {
  default: {
    d ^= ((((id ^ d) & 1) == 0 ? d : id) >> (source[a % 42].z & 31));
    break;
  }
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      d = array[(-a) & 3];
    } }
    break;
  }
  case 1: {
    v ^= uint(int((v | 65u)) >> (v & 31));
    [branch] if (max(a, 967206232u) < (~a)) {
      [branch] if (int((((v ^ u) & 1) == 0 ? v : u)) >= int(uniforms[3].z)) {
        array[(c << (id & 31)) & 3] = c;
        { uint t = a; a = d; d = t; }
        { precise uint t = uint(float(int(v))); d += t; }
      } else {
        { uint old; InterlockedXor(slots[id], (a < b ? id : d), old); b ^= old; }
        d ^= array[(b << (b & 31)) & 3];
        [branch] if ((c & 3) != ((a * b) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [forcecase] switch (raw.Load((a & 63) * 4) & 7) {
      case 2: {
        b = d;
        u = v;
        break;
      }
      default: {
        { uint old; InterlockedMin(slots[id], (int(b) >= int(b) ? d : c), old); c ^= old; }
        a += (reversebits((a / (a | 1))));
        break;
      }
      case 4: {
        b ^= uniforms[v & 3].w;
        break;
      }
      case 5: {
        a = (array[id & 3] << (16777215u & 31));
        break;
      }
      case 0: {
        a = ((uniforms[0].z / (c | 1)) + uint(int(d) >> (c & 31)));
        break;
      }
      }
      c = ((u >> (d & 31)) << (214526675u & 31));
      d += (c < uint(min(int(id), int(2573272556u))) ? id : (d % (v | 2)));
    }
    break;
  }
  }
  [branch] if (d < source[a % 42].z) {
    c ^= (a ^ 3u);
    array[(d << (b & 31)) & 3] = v;
  }
  array[(firstbithigh(b)) & 3] = a;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[a & 3] = i0;
    { uint t = a; a = d; d = t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
