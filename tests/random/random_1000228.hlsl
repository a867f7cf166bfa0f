cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((firstbithigh(v)) ^ uint(max(int(uniforms[0].z), int(32u)))) & 1) == 0) {
    c ^= (((d & 3) != (a & 3) ? c : b) % (3889793773u | 2));
  } else {
    [forcecase] switch (uniforms[v & 3].w & 7) {
    case 1: {
      c += max(d, (d ^ 255u));
      break;
    }
    case 5:
    case 4: {
      [branch] if ((-uniforms[3].z) < ((id & 7) < 3 ? id : b)) {
        d ^= (-a);
        a ^= (c ^ 1527242169u);
        c = (-b);
      }
      [branch] if ((u << (uniforms[1].z & 31)) >= uint(max(int(uniforms[0].z), int(2938340173u)))) {
        d += uint(max(int((~a)), int(uniforms[1].z)));
      } else {
        b = (uint(int(image.SampleLevel(nearest, (float2(id & 7, d & 7) + 0.5) / 8.0, 0).z)) | 4142391845u);
        d ^= array[min(v, 2147483648u) & 3];
      }
      break;
    }
    default: {
      d += id;
      break;
    }
    case 0: {
      [forcecase] switch ((u * 3727779409u) & 7) {
      case 1: {
        { uint t = a; a = c; c = t; }
        v ^= (firstbithigh(v));
        break;
      }
      default: {
        d ^= c;
        array[uint(int(c) >> (1865983754u & 31)) & 3] = id;
        break;
      }
      case 5: {
        v = ((v & v) << (997022534u & 31));
        array[min(c, id) & 3] = c;
        break;
      }
      case 0: {
        [branch] if (int(a) < int(((id & 7) < 6 ? a : id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        array[(c << (b & 31)) & 3] = uint(int(image.SampleLevel(nearest, (float2((u * b) & 7, c & 7) + 0.5) / 8.0, 0).y));
        break;
      }
      }
      break;
    }
    }
    v ^= (-(v & uniforms[1].z));
    [forcecase] switch (max(v, u) & 7) {
    case 4: {
      [branch] if (int((u * uniforms[2].z)) >= int((uniforms[2].z >> (4039036529u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a = min((~d), 1098784481u);
      } }
      a ^= id;
      break;
    }
    default: {
      { uint old; InterlockedXor(slots[id], id, old); b ^= old; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u ^= i0;
      } }
      break;
    }
    case 0: {
      [branch] if ((uniforms[2].z & 3) != (u & 3)) {
        u = (-v);
      }
      u += ((u + u) % ((v % (1217859463u | 2)) | 2));
      break;
    }
    case 7: {
      c ^= id;
      array[(int(c) >= int(uniforms[3].z) ? c : a) & 3] = (firstbitlow(d));
      break;
    }
    case 2: {
      [branch] if (a >= uint(int(b) >> (3670416327u & 31))) { a = ((d >> (4294967280u & 31)) * 3113592725u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    c ^= uint(max(int(((id & 7) < 6 ? d : a)), int(a)));
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch (max(u, 4294967280u) & 7) {
    case 2: {
      [forcecase] switch (c & 7) {
      case 5: {
        [branch] if (int(v) >= int(uniforms[1].z)) { break; }
        break;
      }
      case 1: {
        u += (reversebits(v));
        break;
      }
      case 7: {
        [branch] if (int(uint(min(int(a), int(4185838364u)))) < int((c - 3u))) { break; }
        break;
      }
      case 3: {
        c = a;
        break;
      }
      case 0: {
        d = c;
        a = (uint(abs(int(d))));
        break;
      }
      }
      [branch] if ((id & 7) < 3) {
        [branch] if ((id + 1574373609u) >= c) { break; }
        v += (uint(min(int(v), int(i0))) ^ uint(int(u) >> (2801531752u & 31)));
        d ^= ((c << (d & 31)) & 3996704398u);
      }
      break;
    }
    default: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= (firstbithigh((id >= id ? id : i1)));
      } }
      break;
    }
    case 1: {
      [branch] if (uint(max(int(b), int(880948414u))) >= (-a)) { array[(d >> (3029856211u & 31)) & 3] = (reversebits((id / (id | 1)))); break; }
      break;
    }
    }
    array[b & 3] = u;
  } }
  [branch] if ((min(id, 141109515u) & 3) != ((d + d) & 3)) {
    [branch] if (v < (v << (v & 31))) {
      c += d;
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= (uint(abs(int(uint(min(int(v), int(2377742070u)))))));
        c ^= uint(max(int(((id & 7) < 2 ? d : id)), int(max(v, 162460807u))));
        d ^= uint(max(int((c | id)), int((d >> (id & 31)))));
        [branch] if (int(i0) < int((~v))) { continue; }
      } }
      { uint t = a; a = b; b = t; }
      [forcecase] switch (v & 7) {
      case 6:
      case 1: {
        array[uint(max(int(uniforms[3].z), int(31u))) & 3] = u;
        break;
      }
      case 2: {
        c += (-(c & u));
        break;
      }
      case 4: {
        [branch] if ((~b) >= a) { b = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = (uint(abs(int((u << (1535268568u & 31))))));
        break;
      }
      default: {
        u ^= ((firstbithigh(uniforms[2].z)) * 230411703u);
        d = ((d ^ 4087583195u) | (a << (uniforms[2].z & 31)));
        break;
      }
      }
    }
    array[(d * b) & 3] = ((a * id) + 4174878850u);
  } else {
    array[(-id) & 3] = c;
    b ^= uint(int(v) >> ((-c) & 31));
  }
  [branch] if (c < array[a & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
