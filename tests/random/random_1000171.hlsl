cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((d - 746833534u) & 7) {
  default: {
    [forcecase] switch (array[id & 3] & 7) {
    case 4:
    default: {
      a += ((id - 1951201311u) << ((-d) & 31));
      d = (((uint(int(c) >> (b & 31)) ^ id) & 1) == 0 ? (a >= a ? b : id) : a);
      break;
    }
    case 6: {
      { precise uint t = ((-1.0 >= -0.0 ? uniforms[1].z : 2u) + (id / (2147483648u | 1))); a = t; }
      break;
    }
    }
    break;
  }
  case 7:
  case 5: {
    [branch] if ((id & 7) < 2) {
      [forcecase] switch ((d >> (4294967280u & 31)) & 7) {
      case 5:
      default: {
        a ^= uniforms[b & 3].w;
        break;
      }
      case 0: {
        { uint t = d; d = b; b = t; }
        break;
      }
      }
      b ^= v;
      [branch] if ((uint(int(d) >> (1501327861u & 31)) & 3) != ((b | 31u) & 3)) {
        array[((id & 7) < 5 ? id : b) & 3] = c;
        u += ((((u & v) ^ uint(min(int(uniforms[0].z), int(v)))) & 1) == 0 ? (v * uniforms[0].z) : (uniforms[3].z / (v | 1)));
        c ^= (countbits(c));
        [branch] if ((d & 3) != (id & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = (array[d & 3] / (2945553151u | 1)); b += t; }
    } else {
      v += (v << ((u / (1733937540u | 1)) & 31));
      b += max((c >> (id & 31)), 1u);
      a += ((uint(abs(int(d)))) + 3152306957u);
    }
    { precise uint t = a; a ^= t; }
    break;
  }
  case 0:
  case 6: {
    [forcecase] switch (uniforms[uniforms[2].z & 3].w & 7) {
    case 5: {
      a = (uint(min(int(d), int(2147483648u))) & (uniforms[2].z % (c | 2)));
      d += id;
      break;
    }
    case 7: {
      { uint t = c; c = b; b = t; }
      break;
    }
    }
    break;
  }
  }
  c ^= (countbits(((a & 3) != (a & 3) ? d : c)));
  d = uint(max(int(c), int(2253139942u)));
  { uint t = c; c = d; d = t; }
  [branch] if (int((int(id) < int(d) ? id : c)) >= int(array[v & 3])) {
    { precise uint t = array[(d % (a | 2)) & 3]; c = t; }
    a ^= ((firstbitlow(c)) + 4213020479u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
