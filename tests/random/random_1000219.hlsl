cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(max(v, u)) < int((~uniforms[1].z))) {
    { precise uint t = uint(int(max((1e-3 * (float(c & 0xFFFF) * 0.25) + 1e30), -1.0))); c += t; }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (((u / (i1 | 1)) & 3) != ((uniforms[1].z >> (v & 31)) & 3)) { d += (source[id % 42].z - raw.Load((c & 63) * 4)); break; }
        v += ((reversebits(uniforms[1].z)) << (0u & 31));
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = d; b ^= t; }
      } }
      [branch] if ((d + 7u) < (id % (b | 2))) {
        v = (uniforms[u & 3].w / (1916518986u | 1));
        { uint t = c; c = a; a = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        b = a;
      } }
    } }
    array[max(uniforms[3].z, 2217957668u) & 3] = ((c | a) % ((u >= id ? b : c) | 2));
    [forcecase] switch ((b - d) & 7) {
    default:
    case 0: {
      d += (id << (985122847u & 31));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = uint((float(int(d)) + (-0.0 + float(int(d))))); a ^= t; }
        { uint old; InterlockedExchange(slots[id], (~b), old); c ^= old; }
        a ^= (c / (65u | 1));
        d ^= c;
      } }
      break;
    }
    case 1: {
      a += (array[d & 3] << (array[d & 3] & 31));
      v += uint(int((u < uniforms[2].z ? uniforms[3].z : uniforms[0].z)) >> (3310152010u & 31));
      break;
    }
    case 4: {
      c += u;
      break;
    }
    }
  } else {
    b += array[array[d & 3] & 3];
  }
  [branch] if (array[u & 3] >= raw.Load((c & 63) * 4)) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((id & 1u) >= uint(max(int(id), int(id)))) {
        [branch] if ((id & 7) < 1) { { precise uint t = uint(int(max((trunc((float(id & 0xFFFF) * 0.25))), float(c)))); c = t; } continue; }
        { precise uint t = d; a = t; }
        [branch] if ((id < c ? uniforms[1].z : c) < (int(d) >= int(u) ? d : id)) { continue; }
        [branch] if (int(min(id, uniforms[1].z)) >= int((u | 1451483504u))) { c = ((c * id) - (c >= a ? d : id)); continue; }
      } else {
        { uint old; InterlockedExchange(slots[id], (i0 / (d | 1)), old); d ^= old; }
        { precise uint t = c; c ^= t; }
        d = b;
      }
      [forcecase] switch (v & 7) {
      case 7: {
        { precise uint t = max((a + a), b); a = t; }
        a += id;
        break;
      }
      case 0: {
        array[id & 3] = uint(max(int((b - 3863478400u)), int(uint(max(int(c), int(id))))));
        v += uniforms[2].z;
        break;
      }
      default: {
        array[max(id, 1052368280u) & 3] = id;
        break;
      }
      }
    } }
    { uint old; InterlockedCompareExchange(slots[id], (u % (a | 2)), (uniforms[1].z / (id | 1)), old); a ^= old; }
  }
  array[id & 3] = (uint(abs(int(c))));
  { precise uint t = uint(int(max((float(d) - 1e30), (asfloat(a) * 0.5 + asfloat(a))))); a = t; }
  b ^= ((id / (255u | 1)) | (~id));
  { uint t = c; c = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
